/*
 * Turns the documents of a TX2 lot into NF-e XML, signs them, wraps them in an enviNFe and checks
 * that envelope against the national schema. EscreveNotasNFe checks the access key, moves
 * misplaced fields to their groups and lets Escritor walk the layout, which decides the element
 * order while the note supplies the values. Escritor remembers the fields it took, so that one
 * left over can be refused. The steps run as write, sign, envelope, validate: signing works on the
 * written element, and validation finds the guilty note by its position in the envelope. Refusals
 * leave as ErroNFe.
 */
#include "edoc/nativo/escritor_nfe.h"

#include "edoc/nativo/esquemas.h"
#include "edoc/nativo/leiaute_escrita.h"
#include "platform/net/xml_signature.h"

#include <QRegularExpression>
#include <QSet>

#include <pugixml.hpp>

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>

namespace ne::edoc::nativo {

namespace {

// Declared both on each note's root and on enviNFe, so a note keeps the same namespace whether it
// stands alone for signing or sits in the envelope.
const char* const kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";

// Never returns, which lets callers go on as if the bad value were ruled out. toStdString gives
// UTF-8, so the accents of the messages survive.
[[noreturn]] void RecusaNFe(const QString& texto)
{
    throw ErroNFe(texto.toStdString());
}

// Blank text is not a number here, so an empty tax code or key fails like one with letters.
bool SoDigitos(const QString& texto)
{
    return !texto.isEmpty() && std::all_of(texto.begin(), texto.end(), [](QChar c) { return c.isDigit(); });
}

// The group of a choice that the item's tax code names; empty when the
// choice is not one of the tax groups or the item has no code for it.
QString AlternativaPorCodigo(const QString& grupo, const BlocoTX2& item, const QString& numero)
{
    // Several codes share a group: 40, 41 and 50 all go to ICMS40. The keys have two digits, so
    // the number must be padded before the lookup.
    static const QHash<QString, QString> icms{
        {"00", "ICMS00"}, {"02", "ICMS02"}, {"10", "ICMS10"}, {"15", "ICMS15"}, {"20", "ICMS20"},
        {"30", "ICMS30"}, {"40", "ICMS40"}, {"41", "ICMS40"}, {"50", "ICMS40"}, {"51", "ICMS51"},
        {"53", "ICMS53"}, {"60", "ICMS60"}, {"61", "ICMS61"}, {"70", "ICMS70"}, {"90", "ICMS90"}};
    // These codes all have three digits and start at 101, so the number needs no padding. 102,
    // 103, 300 and 400 share ICMSSN102.
    static const QHash<QString, QString> icmssn{
        {"101", "ICMSSN101"}, {"102", "ICMSSN102"}, {"103", "ICMSSN102"}, {"300", "ICMSSN102"},
        {"400", "ICMSSN102"}, {"201", "ICMSSN201"}, {"202", "ICMSSN202"}, {"203", "ICMSSN202"},
        {"500", "ICMSSN500"}, {"900", "ICMSSN900"}};
    // An absent field gives an empty name, which leaves the choice to the data present. A field
    // that is there but leads to no group is refused, a blank one included.
    const auto escolhe = [&](const char* campo, const QString& imposto,
                             const std::function<QString(int)>& deCodigo) -> QString {
        const auto* cst = item.Campo(QString::fromLatin1(campo));
        if (!cst)
            return {};
        bool ok = false;
        const int codigo = cst->valor.toInt(&ok);
        // toInt alone would accept a sign or spaces around the number, as in "+10", so the text
        // must also be digits only. An unreadable code and an unknown one both end as an empty
        // name.
        const QString escolhido = ok && SoDigitos(cst->valor) ? deCodigo(codigo) : QString();
        if (escolhido.isEmpty())
            RecusaNFe(QStringLiteral("CST de %1 sem grupo na NF-e %2: %3 (linha %4)")
                       .arg(imposto, numero, cst->valor)
                       .arg(cst->linha));
        return escolhido;
    };
    if (grupo == QLatin1String("ICMS")) {
        // An item with CSOSN_N12a is placed by it even if CST_N12 is there too; the CST is read
        // only in its absence.
        if (item.Tem(QStringLiteral("CSOSN_N12a")))
            return escolhe("CSOSN_N12a", QStringLiteral("ICMS"), [](int c) {
                return icmssn.value(QString::number(c));
            });
        return escolhe("CST_N12", QStringLiteral("ICMS"), [](int c) {
            // Puts back the zero that toInt dropped: "00" becomes 0, then "00" again, and finds
            // ICMS00.
            return icms.value(QStringLiteral("%1").arg(c, 2, 10, QLatin1Char('0')));
        });
    }
    if (grupo == QLatin1String("IPI"))
        return escolhe("CST_O09", QStringLiteral("IPI"), [](int c) -> QString {
            if (c == 0 || c == 49 || c == 50 || c == 99)
                return QStringLiteral("IPITrib");
            if ((c >= 1 && c <= 5) || (c >= 51 && c <= 55))
                return QStringLiteral("IPINT");
            // Codes outside the ranges above, such as 6 or 56, give an empty name and so a
            // refusal.
            return {};
        });
    // PIS and COFINS share their codes: 01-02 by rate, 03 by quantity, 04-09
    // not taxed, 49-99 others.
    const auto pisCofins = [](const QString& prefixo) {
        // The inner function keeps its own copy of the prefix because it runs after this one has
        // returned. With the prefix COFINS, code 3 gives COFINSQtde; 10 to 48 give nothing and are
        // refused.
        return [prefixo](int c) -> QString {
            if (c == 1 || c == 2)
                return prefixo + QStringLiteral("Aliq");
            if (c == 3)
                return prefixo + QStringLiteral("Qtde");
            if (c >= 4 && c <= 9)
                return prefixo + QStringLiteral("NT");
            if (c >= 49 && c <= 99)
                return prefixo + QStringLiteral("Outr");
            return {};
        };
    };
    if (grupo == QLatin1String("PIS"))
        return escolhe("CST_Q06", QStringLiteral("PIS"), pisCofins(QStringLiteral("PIS")));
    if (grupo == QLatin1String("COFINS"))
        return escolhe("CST_S06", QStringLiteral("COFINS"), pisCofins(QStringLiteral("COFINS")));
    // Not a tax group: Escritor then picks the alternative by the fields that are filled.
    return {};
}

// Two things the roads' TX2 writes where the schema does not keep them move
// to their groups before the note is written:
// - the card payments carry the change and the sales intermediary in every
//   payment part; the schema keeps one change for the whole payment group and
//   the intermediary in a group of its own. Each value goes there once: a
//   part that disagrees with another, or with what the note says itself, is
//   refused, since keeping one would lose the other; blank ones name nothing
//   and are left out;
// - the server path writes the note's first remark to the taxpayer as plain
//   fields of the note: it is the first obsCont.
struct CampoMovido {
    const char* naParte;  // in the payment part
    const char* destino;  // the field as its own group reads it
    bool intermediador;   // the intermediary's part, else the note
};
// The change keeps its name and only moves from the payment part to the note; idCadIntTran also
// changes its suffix, from YB02 to YB03, because its own group reads it under that name.
const CampoMovido kCamposDoPagamento[] = {
    {"vTroco_YA09", "vTroco_YA09", false},
    {"CNPJ_YB02", "CNPJ_YB02", true},
    {"idCadIntTran_YB02", "idCadIntTran_YB03", true},
};
// Looked for only among the note's own fields, since an OBSCONT part holds the same names
// rightfully.
const char* const kCamposDaObservacao[] = {"xCampo_Z05", "xTexto_Z06"};

// Gives the table row for the field, or null when it stays where it is. The case of the TX2 name
// does not matter.
const CampoMovido* CampoMovidoDoPagamento(const CampoTX2& campo)
{
    for (const auto& movido : kCamposDoPagamento)
        if (campo.nome.compare(QLatin1String(movido.naParte), Qt::CaseInsensitive) == 0)
            return &movido;
    return nullptr;
}

bool EhCampoDaObservacao(const CampoTX2& campo)
{
    return std::any_of(std::begin(kCamposDaObservacao), std::end(kCamposDaObservacao), [&](const char* nome) {
        return campo.nome.compare(QLatin1String(nome), Qt::CaseInsensitive) == 0;
    });
}

bool EhParte(const BlocoTX2& parte, const char* nome)
{
    return parte.nome.compare(QLatin1String(nome), Qt::CaseInsensitive) == 0;
}

// Blank fields count too: they also have to leave the payment part.
bool PagamentoComCampoMovido(const BlocoTX2& parte)
{
    return EhParte(parte, "YA") && std::any_of(parte.campos.begin(), parte.campos.end(), [](const CampoTX2& c) {
               return CampoMovidoDoPagamento(c) != nullptr;
           });
}

// Adds the field to the block once. Values are compared as text: a second "5.00" is dropped, while
// "5.0" against "5.00" is refused with both lines named.
void ColocaCampo(BlocoTX2& destino, CampoTX2 campo, const QString& numero)
{
    if (const auto* presente = destino.Campo(campo.nome)) {
        if (presente->valor != campo.valor)
            RecusaNFe(QStringLiteral("Valores divergentes de %1 na NF-e %2: %3 (linha %4) e %5 (linha %6)")
                       .arg(campo.nome, numero, presente->valor)
                       .arg(presente->linha)
                       .arg(campo.valor)
                       .arg(campo.linha));
        return;
    }
    destino.campos.push_back(std::move(campo));
}

void PagamentoNoLugar(DocumentoTX2& nota, const QString& numero)
{
    // The fields are collected first and placed after the loop, because adding a YB part to
    // nota.partes could move the parts being walked.
    std::vector<CampoTX2> daNota;
    std::vector<CampoTX2> doIntermediador;
    for (auto& parte : nota.partes) {
        if (!EhParte(parte, "YA"))
            continue;
        auto& campos = parte.campos;
        for (auto campo = campos.begin(); campo != campos.end();) {
            const CampoMovido* movido = CampoMovidoDoPagamento(*campo);
            if (!movido) {
                ++campo;
                continue;
            }
            // The field takes its destination's name but keeps its TX2 line, so a later refusal
            // still points to where the user wrote it.
            if (!campo->valor.isEmpty())
                (movido->intermediador ? doIntermediador : daNota)
                    .push_back({QString::fromLatin1(movido->destino), campo->valor, campo->linha});
            // erase returns the next field, so the loop must not advance here as well.
            campo = campos.erase(campo);
        }
    }
    // A change the note already carries itself is compared with the moved one by ColocaCampo.
    for (auto& campo : daNota)
        ColocaCampo(nota, std::move(campo), numero);
    if (doIntermediador.empty())
        return;
    auto yb = std::find_if(nota.partes.begin(), nota.partes.end(),
                           [](const BlocoTX2& parte) { return EhParte(parte, "YB"); });
    // Without a YB part one is made, and it takes the line of the first moved field. push_back may
    // invalidate yb, so it is fetched again.
    if (yb == nota.partes.end()) {
        BlocoTX2 parte;
        parte.nome = QStringLiteral("YB");
        parte.linha = doIntermediador.front().linha;
        nota.partes.push_back(std::move(parte));
        yb = nota.partes.end() - 1;
    }
    for (auto& campo : doIntermediador)
        ColocaCampo(*yb, std::move(campo), numero);
}

// Needs at least one remark field in the note, which NotaNoLugar checks first; with none it would
// insert an empty OBSCONT part.
void ObservacaoNoLugar(DocumentoTX2& nota)
{
    BlocoTX2 observacao;
    observacao.nome = QStringLiteral("OBSCONT");
    auto& campos = nota.campos;
    for (auto campo = campos.begin(); campo != campos.end();) {
        if (!EhCampoDaObservacao(*campo)) {
            ++campo;
            continue;
        }
        if (observacao.campos.empty())
            observacao.linha = campo->linha;
        observacao.campos.push_back(std::move(*campo));
        campo = campos.erase(campo);
    }
    // With no OBSCONT part the search gives the end and the insert appends. Otherwise the new part
    // goes ahead of the existing ones, which makes it the first.
    const auto primeira = std::find_if(nota.partes.begin(), nota.partes.end(),
                                       [](const BlocoTX2& parte) { return EhParte(parte, "OBSCONT"); });
    nota.partes.insert(primeira, std::move(observacao));
}

// The note with those fields in their groups; nullopt when it has none.
std::optional<DocumentoTX2> NotaNoLugar(const DocumentoTX2& nota, const QString& numero)
{
    // Tested before copying, so a note with nothing to move is written straight from the lot.
    const bool pagamento = std::any_of(nota.partes.begin(), nota.partes.end(), PagamentoComCampoMovido);
    const bool observacao = std::any_of(nota.campos.begin(), nota.campos.end(), EhCampoDaObservacao);
    if (!pagamento && !observacao)
        return std::nullopt;
    // The moves are made on a copy; the caller's document keeps its fields where the TX2 put them.
    DocumentoTX2 arrumada = nota;
    if (pagamento)
        PagamentoNoLugar(arrumada, numero);
    if (observacao)
        ObservacaoNoLugar(arrumada);
    return arrumada;
}

// Writes one note. It holds references to the layout and the note, and escritos_ holds the
// addresses of the note's fields, so both must outlive it and the note must not change while it
// works.
class Escritor {
public:
    Escritor(const LeiauteEscrita& leiaute, const DocumentoTX2& nota, QString numero)
        : leiaute_(leiaute), nota_(nota), numero_(std::move(numero))
    {
    }

    // Builds the tree in memory and turns it into text only after ConfereTudoEscrito has passed,
    // so a note with a leftover field yields no XML.
    QByteArray Escreve()
    {
        pugi::xml_document doc;
        const auto& raiz = leiaute_.Raiz();
        auto no = doc.append_child(raiz.nome.toUtf8().constData());
        no.append_attribute("xmlns") = kNamespaceNFe;
        EscreveGrupo(no, raiz, nota_);
        ConfereTudoEscrito();
        struct Saida : pugi::xml_writer {
            QByteArray texto;
            void write(const void* dados, size_t tamanho) override
            {
                texto.append(static_cast<const char*>(dados), qsizetype(tamanho));
            }
        } saida;
        // The raw format adds no indentation or line breaks, and the declaration is left out
        // because the element is later pasted inside enviNFe.
        doc.save(saida, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
        return saida.texto;
    }

private:
    // Writes the group's members from `bloco`; whether anything was written.
    bool EscreveGrupo(pugi::xml_node no, const GrupoLeiaute& grupo, const BlocoTX2& bloco)
    {
        bool escreveu = false;
        // The result is gathered with |=, which does not short-circuit: the remaining members must
        // be written even after one has succeeded.
        for (const auto& membro : grupo.membros)
            escreveu |= EscreveMembro(no, grupo, membro, bloco);
        return escreveu;
    }

    // The result tells the enclosing group whether to keep its element. A choice has no element of
    // its own: the alternative picked is written into the same node from the same block.
    bool EscreveMembro(pugi::xml_node no, const GrupoLeiaute& grupo, const MembroLeiaute& membro,
                       const BlocoTX2& bloco)
    {
        switch (membro.tipo) {
        case MembroLeiaute::Tipo::Folha:
        case MembroLeiaute::Tipo::Atributo: {
            const auto* campo = bloco.Campo(membro.CampoTX2());
            if (!campo)
                return false;
            // Marks this very field, by address, as taken; ConfereTudoEscrito relies on it.
            escritos_.insert(campo);
            // Ajusta may change the text, so it gets a copy and the note keeps the original. Its
            // answer is the reason for refusing, empty when the value is accepted.
            QString ajustado = campo->valor;
            if (const QString recusa = membro.tipoCampo.Ajusta(ajustado); !recusa.isEmpty())
                RecusaNFe(QStringLiteral("Campo TX2 %1 (linha %2): %3")
                              .arg(membro.CampoTX2(), QString::number(campo->linha), recusa));
            const QByteArray& tag = membro.TagUtf8();
            const QByteArray valor = ajustado.toUtf8();
            if (membro.tipo == MembroLeiaute::Tipo::Atributo)
                no.append_attribute(tag.constData()) = valor.constData();
            else
                no.append_child(tag.constData()).text() = valor.constData();
            return true;
        }
        case MembroLeiaute::Tipo::Escolha: {
            // A tax code decides alone: CST_N12 with 41 picks the alternative tagged ICMS40, even
            // if fields of another are filled. Without a code, the first alternative holding a
            // non-blank field wins.
            const QString escolhida = AlternativaPorCodigo(grupo.nome, bloco, numero_);
            const auto& alternativas = membro.alternativas;
            auto alvo = std::find_if(alternativas.begin(), alternativas.end(), [&](const MembroLeiaute& a) {
                return !escolhida.isEmpty() ? a.tag == escolhida : TemDados(a, bloco, true);
            });
            // When the fields present are all blank, the first alternative that has one is taken,
            // so a blank value in an earlier alternative cannot win over a filled one further on.
            if (escolhida.isEmpty() && alvo == alternativas.end())
                alvo = std::find_if(alternativas.begin(), alternativas.end(),
                                    [&](const MembroLeiaute& a) { return TemDados(a, bloco, false); });
            // Nothing is written when no alternative has a field, or when the group the code names
            // is not among them.
            return alvo != alternativas.end() && EscreveMembro(no, grupo, *alvo, bloco);
        }
        case MembroLeiaute::Tipo::Grupo:
            break;
        }
        // The layout must define each group its members name, since the result is dereferenced at
        // once.
        const GrupoLeiaute& definicao = *leiaute_.Grupo(membro.grupo);
        bool escreveu = false;
        // One element per source block: three items make three children. The child must exist
        // before its members can be added, so one that stays empty is removed again and a group
        // without data leaves no trace.
        for (const BlocoTX2* origem : Blocos(membro, bloco)) {
            auto filho = no.append_child(membro.TagUtf8().constData());
            if (EscreveGrupo(filho, definicao, *origem))
                escreveu = true;
            else
                no.remove_child(filho);
        }
        return escreveu;
    }

    // An empty source means the group's fields sit in the same block as its parent's. ITEM and
    // COBRANCA come from the whole note, whatever the current block; other names are parts of the
    // current block. The pointers refer to blocks owned by the note.
    std::vector<const BlocoTX2*> Blocos(const MembroLeiaute& membro, const BlocoTX2& bloco) const
    {
        std::vector<const BlocoTX2*> blocos;
        if (membro.fonte.isEmpty()) {
            blocos.push_back(&bloco);
        } else if (membro.fonte == QLatin1String("ITEM")) {
            for (const auto& item : nota_.itens)
                blocos.push_back(&item);
        } else if (membro.fonte == QLatin1String("COBRANCA")) {
            for (const auto& cobranca : nota_.cobrancas)
                blocos.push_back(&cobranca);
        } else {
            blocos = bloco.Partes(membro.fonte);
        }
        return blocos;
    }

    // Whether the TX2 names a field of the member; with `comValor`, one
    // that is not blank.
    bool TemDados(const MembroLeiaute& membro, const BlocoTX2& bloco, bool comValor) const
    {
        switch (membro.tipo) {
        case MembroLeiaute::Tipo::Folha:
        case MembroLeiaute::Tipo::Atributo: {
            const auto* campo = bloco.Campo(membro.CampoTX2());
            return campo && (!comValor || !campo->valor.isEmpty());
        }
        case MembroLeiaute::Tipo::Escolha:
            return std::any_of(membro.alternativas.begin(), membro.alternativas.end(),
                               [&](const MembroLeiaute& a) { return TemDados(a, bloco, comValor); });
        case MembroLeiaute::Tipo::Grupo:
            break;
        }
        // Searches the same blocks EscreveMembro would write from, so the alternative chosen is
        // one it can fill. A single matching field is enough.
        for (const BlocoTX2* origem : Blocos(membro, bloco))
            for (const auto& m : leiaute_.Grupo(membro.grupo)->membros)
                if (TemDados(m, *origem, comValor))
                    return true;
        return false;
    }

    // A field the layout knows but that no group took here (a DI field
    // outside its part, an ICMS field of the header) would be a value lost:
    // refused, except a tax field of an alternative its CST did not pick.
    void ConfereTudoEscrito() const
    {
        // The check goes by address, not by name: a field written from one block does not excuse a
        // field of the same name in another.
        const std::function<void(const BlocoTX2&)> confere = [&](const BlocoTX2& bloco) {
            for (const auto& campo : bloco.campos)
                if (!escritos_.contains(&campo) && !leiaute_.SoEmEscolha(campo.nome))
                    RecusaNFe(QStringLiteral("Campo TX2 fora do seu grupo na NF-e %1: %2 (linha %3)")
                               .arg(numero_, campo.nome)
                               .arg(campo.linha));
            for (const auto& parte : bloco.partes)
                confere(parte);
        };
        confere(nota_);
        // Items and cobrancas are kept apart from the note's parts, so the walk through the parts
        // does not reach them.
        for (const auto& item : nota_.itens)
            confere(item);
        for (const auto& cobranca : nota_.cobrancas)
            confere(cobranca);
    }

    const LeiauteEscrita& leiaute_;
    const DocumentoTX2& nota_;
    const QString numero_;
    QSet<const CampoTX2*> escritos_;
};

} // namespace

// Modulo 11 with weights 2 to 9 repeating from the right. For the short text "1234": 4*2 + 3*3 +
// 2*4 + 1*5 = 30, remainder 8, digit 3. The text must hold only digits, which ConfereChaveDeAcesso
// ensures.
int DigitoVerificadorChave(const QString& chave43)
{
    int soma = 0;
    int peso = 2;
    for (int i = chave43.size() - 1; i >= 0; --i) {
        soma += chave43[i].digitValue() * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    // Remainders 0 and 1 would give 11 and 10, which do not fit one digit, so both become 0.
    return resto < 2 ? 0 : 11 - resto;
}

// Returns the 44 digits without the "NFe" prefix. The key must be well formed, carry the right
// check digit and repeat the note's own fields; the first disagreement is refused.
QString ConfereChaveDeAcesso(const DocumentoTX2& nota)
{
    const QString numero = nota.Valor(QStringLiteral("nNF_B08"));
    const QString id = nota.Valor(QStringLiteral("ID_A03"));
    const QString chave = id.mid(3);
    // The length has to be settled here, because what follows reads chave[43] and fixed slices of
    // the key.
    if (!id.startsWith(QLatin1String("NFe")) || chave.size() != 44 || !SoDigitos(chave))
        RecusaNFe(QStringLiteral("Chave de acesso inválida na NF-e %1: %2").arg(numero, id));
    if (DigitoVerificadorChave(chave.left(43)) != chave[43].digitValue())
        RecusaNFe(QStringLiteral("Dígito verificador errado na chave de acesso da NF-e %1: %2").arg(numero, chave));

    const QString dhEmi = nota.Valor(QStringLiteral("dhEmi_B09"));
    const QString emitente = nota.Tem(QStringLiteral("CNPJ_C02")) ? nota.Valor(QStringLiteral("CNPJ_C02"))
                                                                  : nota.Valor(QStringLiteral("CPF_C02a"));
    // Pads but never cuts: series "7" becomes "007", while "1234" stays four characters long and
    // cannot match a three-digit slice. An 11-digit CPF gets three zeros in front to fill the 14
    // places.
    const auto comZeros = [](const QString& valor, int largura) {
        return valor.rightJustified(largura, QLatin1Char('0'));
    };
    struct Parte {
        const char* campo;
        QString esperado;
        int inicio;
        int largura;
    };
    // The slices follow each other without gaps, from position 0 to 43, so each digit of the key
    // is compared with a field. The date gives year and month: "2024-05-31" becomes "2405".
    const Parte partes[] = {
        {"cUF_B02", comZeros(nota.Valor("cUF_B02"), 2), 0, 2},
        {"dhEmi_B09", dhEmi.mid(2, 2) + dhEmi.mid(5, 2), 2, 4},
        {nota.Tem("CNPJ_C02") ? "CNPJ_C02" : "CPF_C02a", comZeros(emitente, 14), 6, 14},
        {"mod_B06", comZeros(nota.Valor("mod_B06"), 2), 20, 2},
        {"serie_B07", comZeros(nota.Valor("serie_B07"), 3), 22, 3},
        {"nNF_B08", comZeros(numero, 9), 25, 9},
        {"tpEmis_B22", nota.Valor("tpEmis_B22"), 34, 1},
        {"cNF_B03", comZeros(nota.Valor("cNF_B03"), 8), 35, 8},
        {"cDV_B23", nota.Valor("cDV_B23"), 43, 1},
    };
    for (const auto& parte : partes) {
        const QString nome = QString::fromLatin1(parte.campo);
        if (chave.mid(parte.inicio, parte.largura) == parte.esperado)
            continue;
        // The form of issue gets its own message, which describes both the key's form and the
        // note's instead of showing bare codes.
        if (nome == u"tpEmis_B22")
            RecusaNFe(QStringLiteral("A chave de acesso da NF-e %1 diz a forma de emissão %2 e a nota é emitida em %3: %4")
                          .arg(numero, DescricaoFormaEmissaoChave(chave.mid(34, 1)),
                               DescricaoFormaEmissaoChave(nota.Valor(nome)), chave));
        RecusaNFe(QStringLiteral("Chave de acesso da NF-e %1 não confere com %2 (%3): %4")
                      .arg(numero, nome, nota.Valor(nome), chave));
    }
    // Compared as numbers because the widths differ: code "00000123" and note number "000000123"
    // are both 123, so the key is refused.
    if (chave.mid(35, 8).toLongLong() == chave.mid(25, 9).toLongLong())
        RecusaNFe(QStringLiteral("O código numérico da chave de acesso da NF-e %1 repete o número da nota (%2): %3")
                      .arg(numero, chave.mid(35, 8), chave));
    // The form is the note's own claim: a contingency (the coupon's off-line
    // form too) says when it began and why, the normal form says neither.
    const bool contingencia = nota.Valor(QStringLiteral("tpEmis_B22")) != u"1";
    // Text made only of spaces counts as missing. The loop above has already matched tpEmis_B22
    // with the key's digit, so a blank form does not get this far.
    const bool temData = !nota.Valor(QStringLiteral("dhCont_B28")).trimmed().isEmpty();
    const bool temMotivo = !nota.Valor(QStringLiteral("xJust_B29")).trimmed().isEmpty();
    // Both fields are required; when both are missing, the message names the date.
    if (contingencia && (!temData || !temMotivo))
        RecusaNFe(QStringLiteral("A NF-e %1 é emitida em %2 sem %3.")
                      .arg(numero, DescricaoFormaEmissaoChave(nota.Valor(QStringLiteral("tpEmis_B22"))),
                           !temData ? QStringLiteral("a data e hora de entrada em contingência")
                                    : QStringLiteral("o motivo da contingência")));
    if (!contingencia && (temData || temMotivo))
        RecusaNFe(QStringLiteral("A NF-e %1 é emitida na forma Normal e traz data ou motivo de contingência.").arg(numero));
    return chave;
}

// Blank text gives "(nenhuma)" and an unknown code comes back as it is, so a message always has
// something to show: " 2 " gives "2 (FS)" and "0" gives "0".
QString DescricaoFormaEmissaoChave(const QString& tpEmis)
{
    static const QHash<QString, QString> formas{
        {QStringLiteral("1"), QStringLiteral("1 (Normal)")},  {QStringLiteral("2"), QStringLiteral("2 (FS)")},
        {QStringLiteral("3"), QStringLiteral("3 (SCAN)")},    {QStringLiteral("4"), QStringLiteral("4 (EPEC)")},
        {QStringLiteral("5"), QStringLiteral("5 (FS-DA)")},   {QStringLiteral("6"), QStringLiteral("6 (SVC-AN)")},
        {QStringLiteral("7"), QStringLiteral("7 (SVC-RS)")},  {QStringLiteral("8"), QStringLiteral("8 (SVC-SP)")},
        {QStringLiteral("9"), QStringLiteral("9 (Contingência off-line)")}};
    return formas.value(tpEmis.trimmed(), tpEmis.trimmed().isEmpty() ? QStringLiteral("(nenhuma)") : tpEmis.trimmed());
}

// Notes come out in the lot's order. A refusal in one throws and ends the whole call, so no
// partial list is returned.
std::vector<NotaNFe> EscreveNotasNFe(const LoteTX2& lote, const LeiauteEscrita& leiaute)
{
    std::vector<NotaNFe> notas;
    for (const auto& documento : lote.documentos) {
        NotaNFe nota;
        nota.chave = ConfereChaveDeAcesso(documento);
        nota.numero = documento.Valor(QStringLiteral("nNF_B08"));
        // Must stay alive until Escreve ends, since Escritor only refers to the note it is given.
        const std::optional<DocumentoTX2> arrumada = NotaNoLugar(documento, nota.numero);
        nota.xml = Escritor(leiaute, arrumada ? *arrumada : documento, nota.numero).Escreve();
        // The document as it was read, before any field moved, is what LinhaTX2DaFalha searches
        // later.
        nota.tx2 = std::make_shared<const DocumentoTX2>(documento);
        notas.push_back(std::move(nota));
    }
    return notas;
}

// Replaces each note's XML with its signed form, so it has to run before EnvelopeEnviNFe copies
// that text.
void AssinaNotas(std::vector<NotaNFe>& notas, const net::ClientCertificate& certificado)
{
    for (auto& nota : notas)
        nota.xml = net::SignEnveloped(nota.xml, "infNFe", certificado);
}

// The notes are pasted as they are, without parsing them again, so their signed text stays
// unchanged. Only idLote is escaped.
QByteArray EnvelopeEnviNFe(const QString& idLote, bool sincrono, const std::vector<NotaNFe>& notas)
{
    QByteArray xml = QByteArrayLiteral("<enviNFe xmlns=\"") + kNamespaceNFe + "\" versao=\"4.00\"><idLote>" +
                     idLote.toHtmlEscaped().toUtf8() + "</idLote><indSinc>" + (sincrono ? "1" : "0") + "</indSinc>";
    for (const auto& nota : notas)
        xml += nota.xml;
    return xml + "</enviNFe>";
}

// The TX2 field the refused leaf is read from ("mod_B06"); for a missing
// field, the first one the schema expected inside the refused group. Empty
// when the layout names none.
QString CampoTX2DaFalha(const FalhaEsquema& falha)
{
    const LeiauteEscrita& leiaute = LeiauteEscrita::NFe400();
    const auto procura = [&](const QString& grupo, const QString& tag) -> QString {
        const GrupoLeiaute* g = leiaute.Grupo(grupo);
        if (!g)
            return {};
        // Only leaves and attributes directly in the group are compared, not those inside a choice
        // or a subgroup.
        for (const MembroLeiaute& m : g->membros)
            if ((m.tipo == MembroLeiaute::Tipo::Folha || m.tipo == MembroLeiaute::Tipo::Atributo) && m.tag == tag)
                return m.CampoTX2();
        return {};
    };
    // First the refused element is taken as a leaf of its parent group. If that finds nothing, it
    // is taken as a group with a child missing.
    if (QString campo = procura(falha.pai, falha.elemento); !campo.isEmpty())
        return campo;
    // Captures the first expected name and skips a namespace in braces: "Expected is one of (
    // {ns}mod, {ns}serie )" gives "mod", which is then looked up inside the refused group.
    static const QRegularExpression esperado(QStringLiteral("Expected is (?:one of )?\\(\\s*(?:\\{[^}]*\\})?(\\w+)"));
    const QRegularExpressionMatch m = esperado.match(falha.tecnico);
    return m.hasMatch() ? procura(falha.elemento, m.captured(1)) : QString();
}

// The line of the TX2 the refused field sits on: the one of that name
// holding the value the schema refused, else its first; 0 when the note's
// TX2 is unknown or has no such field (a missing one).
int LinhaTX2DaFalha(const NotaNFe* nota, const QString& campo, const QString& tecnico)
{
    if (!nota || !nota->tx2 || campo.isEmpty())
        return 0;
    static const QRegularExpression valor(QStringLiteral("The value '([^']*)'"));
    const QRegularExpressionMatch recusado = valor.match(tecnico);
    // Zero means not found yet. The walk goes through the note's own fields and parts, then the
    // items, then the cobrancas, so "first" follows that order.
    int primeira = 0;
    int comValor = 0;
    const std::function<void(const BlocoTX2&)> procura = [&](const BlocoTX2& bloco) {
        for (const CampoTX2& c : bloco.campos)
            if (c.nome.compare(campo, Qt::CaseInsensitive) == 0) {
                if (!primeira)
                    primeira = c.linha;
                if (!comValor && recusado.hasMatch() && c.valor == recusado.captured(1))
                    comValor = c.linha;
            }
        for (const BlocoTX2& parte : bloco.partes)
            procura(parte);
    };
    procura(*nota->tx2);
    for (const BlocoTX2& item : nota->tx2->itens)
        procura(item);
    for (const BlocoTX2& cobranca : nota->tx2->cobrancas)
        procura(cobranca);
    return comValor ? comValor : primeira;
}

// Returns silently when the envelope is valid. `notas` must be the same list, in the same order,
// that built the envelope, or the message would name the wrong note.
void ValidaEnviNFe(const QByteArray& enviNFe, const std::vector<NotaNFe>& notas)
{
    const auto esquema = EsquemaFiscal::Carrega(kPacoteNFe, QStringLiteral("enviNFe_v4.00.xsd"));
    const auto falha = esquema->Valida(enviNFe);
    if (!falha)
        return;
    const NotaNFe* nota = nullptr;
    // The position counts from 1, so 2 means notas[1]. Testing for a positive value first keeps
    // the cast to size_t from turning a negative into a huge index.
    if (falha->filhoDaRaiz == QLatin1String("NFe") && falha->posicaoFilhoDaRaiz > 0 &&
        size_t(falha->posicaoFilhoDaRaiz) <= notas.size())
        nota = &notas[size_t(falha->posicaoFilhoDaRaiz) - 1];
    else if (notas.size() == 1)
        nota = &notas.front();
    // With several notes and a failure outside them, no note can be blamed, and the message shows
    // "?".
    const QString numero = nota ? nota->numero : QStringLiteral("?");
    // The clerk reads the field, its TX2 name and line and what was
    // expected; the schema's own text follows for whoever fixes the TX2.
    const QString campoTX2 = CampoTX2DaFalha(*falha);
    const int linha = LinhaTX2DaFalha(nota, campoTX2, falha->tecnico);
    // The line is left out when it is 0, as happens when the refused field is missing from the
    // TX2.
    const QString onde = campoTX2.isEmpty() ? QString()
                         : linha > 0        ? QStringLiteral(" (campo %1 do TX2, linha %2)").arg(campoTX2).arg(linha)
                                            : QStringLiteral(" (campo %1 do TX2)").arg(campoTX2);
    RecusaNFe(QStringLiteral("Rejeição de esquema na NF-e %1: %2: %3%4\nDetalhe técnico: %5")
               .arg(numero, falha->elemento.isEmpty() ? QStringLiteral("enviNFe") : falha->elemento, falha->motivo,
                    onde, falha->tecnico.isEmpty() ? falha->motivo : falha->tecnico));
}

} // namespace ne::edoc::nativo
