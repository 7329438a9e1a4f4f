#include "fakes/sefaz_regras.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace ne::test::regras {
namespace {

// --- reading the document -------------------------------------------------

using Doc = std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)>;

Doc Ler(const QByteArray& xml)
{
    return Doc(xmlReadMemory(xml.constData(), int(xml.size()), "mensagem.xml", nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
               xmlFreeDoc);
}

bool Nome(const xmlNode* no, const char* nome)
{
    return no && no->type == XML_ELEMENT_NODE && xmlStrcmp(no->name, reinterpret_cast<const xmlChar*>(nome)) == 0;
}

xmlNode* Filho(const xmlNode* pai, const char* nome)
{
    for (xmlNode* f = pai ? pai->children : nullptr; f; f = f->next)
        if (Nome(f, nome))
            return f;
    return nullptr;
}

std::vector<xmlNode*> Filhos(const xmlNode* pai, const char* nome)
{
    std::vector<xmlNode*> todos;
    for (xmlNode* f = pai ? pai->children : nullptr; f; f = f->next)
        if (Nome(f, nome))
            todos.push_back(f);
    return todos;
}

void Juntar(xmlNode* no, const char* nome, std::vector<xmlNode*>& todos)
{
    for (xmlNode* f = no ? no->children : nullptr; f; f = f->next) {
        if (Nome(f, nome))
            todos.push_back(f);
        Juntar(f, nome, todos);
    }
}

std::vector<xmlNode*> Descendentes(xmlNode* no, const char* nome)
{
    std::vector<xmlNode*> todos;
    Juntar(no, nome, todos);
    return todos;
}

// The element down `caminho` ("total/ICMSTot/vNF"), by local names.
xmlNode* Caminho(const xmlNode* no, const char* caminho)
{
    const xmlNode* atual = no;
    for (const char* parte = caminho; atual && *parte;) {
        const char* barra = std::strchr(parte, '/');
        const size_t tamanho = barra ? size_t(barra - parte) : std::strlen(parte);
        const xmlNode* achado = nullptr;
        for (const xmlNode* f = atual->children; f && !achado; f = f->next)
            if (f->type == XML_ELEMENT_NODE && std::strncmp(reinterpret_cast<const char*>(f->name), parte, tamanho) == 0 &&
                f->name[tamanho] == '\0')
                achado = f;
        atual = achado;
        parte = barra ? barra + 1 : parte + tamanho;
    }
    return const_cast<xmlNode*>(atual);
}

QString Texto(const xmlNode* no)
{
    if (!no)
        return {};
    xmlChar* conteudo = xmlNodeGetContent(no);
    const QString texto = QString::fromUtf8(reinterpret_cast<const char*>(conteudo));
    xmlFree(conteudo);
    return texto;
}

QString Texto(const xmlNode* no, const char* caminho)
{
    return Texto(Caminho(no, caminho));
}

bool Tem(const xmlNode* no, const char* caminho)
{
    return Caminho(no, caminho) != nullptr;
}

QString Atributo(const xmlNode* no, const char* nome)
{
    xmlChar* valor = no ? xmlGetProp(no, reinterpret_cast<const xmlChar*>(nome)) : nullptr;
    const QString texto = QString::fromUtf8(reinterpret_cast<const char*>(valor));
    xmlFree(valor);
    return texto;
}

// Money in cents, as the authorisers compare it.
qint64 Centavos(const QString& valor)
{
    return qRound64(valor.toDouble() * 100.0);
}

qint64 Centavos(const xmlNode* no, const char* caminho)
{
    return Centavos(Texto(no, caminho));
}

Recusa Com(const char* cStat, const QString& xMotivo)
{
    return {QString::fromLatin1(cStat), xMotivo};
}

// An instant of the message: it must carry its offset.
QDateTime Instante(const QString& texto, bool* comFuso)
{
    static const QRegularExpression forma(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d$"));
    *comFuso = forma.match(texto).hasMatch();
    return *comFuso ? QDateTime::fromString(texto, Qt::ISODate) : QDateTime();
}

// The authorisers tolerate a small difference between the issuer's clock
// and theirs.
constexpr qint64 kToleranciaRelogioSeg = 5 * 60;

const Recusa kAceita{};

// The NF-e in the message: its infNFe.
struct NotaLida {
    Doc doc{nullptr, xmlFreeDoc};
    xmlNode* inf = nullptr;
    xmlNode* ide = nullptr;
    QString modelo;
};

NotaLida LerNota(const QByteArray& nfe)
{
    NotaLida nota;
    nota.doc = Ler(nfe);
    if (!nota.doc)
        return nota;
    xmlNode* raiz = xmlDocGetRootElement(nota.doc.get());
    nota.inf = Nome(raiz, "infNFe") ? raiz : Filho(raiz, "infNFe");
    nota.ide = Filho(nota.inf, "ide");
    nota.modelo = Texto(nota.ide, "mod");
    return nota;
}

const Recusa kMalFormado = {QStringLiteral("243"), QStringLiteral("Rejeição: XML Mal Formado")};

QString CnpjBase(const QString& cnpj)
{
    return cnpj.left(8);
}

bool Digitos(const QString& texto, int tamanho)
{
    if (texto.size() != tamanho)
        return false;
    for (const QChar c : texto)
        if (!c.isDigit())
            return false;
    return true;
}

// Why a key of model `modelo` is invalid; empty when it is valid.
QString MotivoChaveInvalida(const QString& chave, const QString& modelo)
{
    if (!Digitos(chave, 44))
        return QStringLiteral("Chave de acesso com tamanho inválido");
    if (DigitoChave(chave.left(43)) != chave.right(1).toInt())
        return QStringLiteral("Dígito verificador inválido");
    if (chave.mid(20, 2) != modelo)
        return QStringLiteral("Modelo diferente de %1").arg(modelo);
    const int mes = chave.mid(4, 2).toInt();
    if (mes < 1 || mes > 12)
        return QStringLiteral("Mês inválido");
    const QString documento = chave.mid(6, 14);
    if (documento.startsWith(u"000") ? !CpfValido(documento.right(11)) : !CnpjValido(documento))
        return QStringLiteral("CNPJ/CPF zerado ou inválido");
    if (chave.mid(25, 9).toLongLong() == 0)
        return QStringLiteral("Número zerado");
    return {};
}

} // namespace

// --- check digits -----------------------------------------------------------

int DigitoChave(const QString& chave43)
{
    int soma = 0;
    int peso = 2;
    for (qsizetype i = chave43.size() - 1; i >= 0; --i) {
        soma += chave43.at(i).digitValue() * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

namespace {
bool Repetido(const QString& numero)
{
    return numero.count(numero.at(0)) == numero.size();
}

int DigitoModulo11(const QString& parte, int pesoMaximo)
{
    int soma = 0;
    int peso = 2;
    for (qsizetype i = parte.size() - 1; i >= 0; --i) {
        soma += parte.at(i).digitValue() * peso;
        peso = peso == pesoMaximo ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}
} // namespace

bool CnpjValido(const QString& cnpj)
{
    if (!Digitos(cnpj, 14) || Repetido(cnpj))
        return false;
    return DigitoModulo11(cnpj.left(12), 9) == cnpj.at(12).digitValue() &&
           DigitoModulo11(cnpj.left(13), 9) == cnpj.at(13).digitValue();
}

bool CpfValido(const QString& cpf)
{
    if (!Digitos(cpf, 11) || Repetido(cpf))
        return false;
    return DigitoModulo11(cpf.left(9), 11) == cpf.at(9).digitValue() &&
           DigitoModulo11(cpf.left(10), 11) == cpf.at(10).digitValue();
}

// --- the whole message ------------------------------------------------------

Recusa CaracteresDeEdicao(const QByteArray& mensagem, bool mdfe)
{
    const Recusa recusa = Com(mdfe ? "599" : "588",
                              QStringLiteral("Rejeição: Não é permitida a presença de caracteres de edição no início/fim "
                                             "da mensagem ou entre as tags da mensagem"));
    // Line feeds, carriage returns and tabs anywhere; a blank only where
    // it stands alone between two tags, or at either end.
    bool depoisDeTag = true;  // the start counts as a tag's end
    bool soBrancos = true;
    qsizetype brancos = 0;
    for (const char c : mensagem) {
        if (c == '\n' || c == '\r' || c == '\t')
            return recusa;
        if (c == '<') {
            if (depoisDeTag && soBrancos && brancos > 0)
                return recusa;
            depoisDeTag = false;
        } else if (c == '>') {
            depoisDeTag = true;
            soBrancos = true;
            brancos = 0;
        } else if (depoisDeTag && soBrancos) {
            if (c == ' ')
                ++brancos;
            else
                soBrancos = false;
        }
    }
    if (!mensagem.isEmpty() && mensagem.back() == ' ')
        return recusa;
    return kAceita;
}

// --- the note ---------------------------------------------------------------

namespace {
Recusa EmitenteECertificado(const NotaLida& nota, const Contexto& contexto)
{
    const QString cnpj = Texto(nota.inf, "emit/CNPJ");
    if (!cnpj.isEmpty() && !CnpjValido(cnpj))
        return Com("207", QStringLiteral("Rejeição: CNPJ do emitente inválido"));
    if (!contexto.cnpjCertificado.isEmpty() && CnpjBase(cnpj) != CnpjBase(contexto.cnpjCertificado))
        return Com("213", QStringLiteral("Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital"));
    return kAceita;
}
} // namespace

Recusa EmitenteECertificado(const QByteArray& nfe, const Contexto& contexto)
{
    const NotaLida nota = LerNota(nfe);
    if (!nota.inf)
        return kMalFormado;
    return EmitenteECertificado(nota, contexto);
}

namespace {
Recusa ChaveDaNota(const NotaLida& nota)
{
    const QString id = Atributo(nota.inf, "Id");
    if (!id.startsWith(u"NFe"))
        return Com("227", QStringLiteral("Rejeição: Erro na Chave de Acesso - Campo Id – falta a literal NFe"));
    const QString chave = id.mid(3);
    if (!Digitos(chave, 44) || DigitoChave(chave.left(43)) != chave.right(1).toInt())
        return Com("253", QStringLiteral("Rejeição: Digito Verificador da chave de acesso composta inválida"));
    const xmlNode* ide = nota.ide;
    const QString cNF = Texto(ide, "cNF");
    const QString nNF = Texto(ide, "nNF");
    if (chave.mid(35, 8) != cNF)
        return Com("562", QStringLiteral("Rejeição: Código Numérico informado na Chave de Acesso difere do Código "
                                         "Numérico da NF-e [chNFe:%1]")
                              .arg(chave));
    const QString aamm = Texto(ide, "dhEmi").mid(2, 2) + Texto(ide, "dhEmi").mid(5, 2);
    if (chave.mid(2, 4) != aamm)
        return Com("561", QStringLiteral("Rejeição: Mês de Emissão informado na Chave de Acesso difere do Mês de "
                                         "Emissão da NF-e"));
    const QString documento = Texto(nota.inf, "emit/CNPJ").isEmpty()
                                  ? Texto(nota.inf, "emit/CPF").rightJustified(14, u'0')
                                  : Texto(nota.inf, "emit/CNPJ");
    const QString campos = Texto(ide, "cUF") + aamm + documento + nota.modelo +
                           Texto(ide, "serie").rightJustified(3, u'0') + nNF.rightJustified(9, u'0') +
                           Texto(ide, "tpEmis") + cNF + Texto(ide, "cDV");
    if (campos != chave)
        return Com("502", QStringLiteral("Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à "
                                         "concatenação dos campos correspondentes"));
    // The code must not give the note's number away, nor be a trivial run.
    static const QStringList triviais{"00000000", "11111111", "22222222", "33333333", "44444444", "55555555",
                                      "66666666", "77777777", "88888888", "99999999", "12345678", "23456789",
                                      "34567890", "45678901", "56789012", "67890123", "78901234", "89012345",
                                      "90123456", "01234567"};
    if (cNF.toLongLong() == nNF.toLongLong() || triviais.contains(cNF))
        return Com("897", QStringLiteral("Rejeição: Código numérico em formato inválido"));
    return kAceita;
}
} // namespace

Recusa ChaveDaNota(const QByteArray& nfe)
{
    const NotaLida nota = LerNota(nfe);
    if (!nota.inf)
        return kMalFormado;
    return ChaveDaNota(nota);
}

namespace {
Recusa Participantes(const NotaLida& nota)
{
    struct Parte {
        const char* caminho;
        const char* codigoCnpj;
        const char* textoCnpj;
        const char* codigoCpf;
        const char* textoCpf;
    };
    static const Parte partes[] = {
        {"emit", "207", "Rejeição: CNPJ do emitente inválido", "407", "Rejeição: O CPF só pode ser informado no campo emitente para a NF-e avulsa"},
        {"dest", "208", "Rejeição: CNPJ do destinatário inválido", "237", "Rejeição: CPF do destinatário inválido"},
        {"retirada", "512", "Rejeição: CNPJ do Local de Retirada inválido", "540", "Rejeição: CPF do Local de Retirada inválido"},
        {"entrega", "514", "Rejeição: CNPJ do Local de Entrega inválido", "541", "Rejeição: CPF do Local de Entrega inválido"},
        {"transp/transporta", "542", "Rejeição: CNPJ do Transportador inválido", "543", "Rejeição: CPF do Transportador inválido"},
    };
    for (const Parte& parte : partes) {
        const xmlNode* no = Caminho(nota.inf, parte.caminho);
        if (!no)
            continue;
        if (const QString cnpj = Texto(no, "CNPJ"); Tem(no, "CNPJ") && !CnpjValido(cnpj))
            return Com(parte.codigoCnpj, QString::fromUtf8(parte.textoCnpj));
        if (const QString cpf = Texto(no, "CPF"); Tem(no, "CPF") && !CpfValido(cpf))
            return Com(parte.codigoCpf, QString::fromUtf8(parte.textoCpf));
    }
    if (const xmlNode* intermediador = Filho(nota.inf, "infIntermed");
        intermediador && !CnpjValido(Texto(intermediador, "CNPJ")))
        return Com("440", QStringLiteral("Rejeição: CNPJ do intermediador da transação inválido"));
    for (const xmlNode* aut : Filhos(nota.inf, "autXML")) {
        if (Tem(aut, "CNPJ") && !CnpjValido(Texto(aut, "CNPJ")))
            return Com("323", QStringLiteral("Rejeição: CNPJ autorizado para download inválido"));
        if (Tem(aut, "CPF") && !CpfValido(Texto(aut, "CPF")))
            return Com("325", QStringLiteral("Rejeição: CPF autorizado para download inválido"));
    }
    for (const xmlNode* ref : Filhos(nota.ide, "NFref")) {
        if (const xmlNode* nf = Filho(ref, "refNF"); nf && !CnpjValido(Texto(nf, "CNPJ")))
            return Com("548", QStringLiteral("Rejeição: CNPJ da NF referenciada inválido."));
        if (const xmlNode* nfp = Filho(ref, "refNFP")) {
            if (Tem(nfp, "CNPJ") && !CnpjValido(Texto(nfp, "CNPJ")))
                return Com("549", QStringLiteral("Rejeição: CNPJ da NF referenciada de produtor inválido."));
            if (Tem(nfp, "CPF") && !CpfValido(Texto(nfp, "CPF")))
                return Com("550", QStringLiteral("Rejeição: CPF da NF referenciada de produtor inválido."));
        }
        if (const QString chave = Texto(ref, "refNFe");
            !chave.isEmpty() && (!Digitos(chave, 44) || DigitoChave(chave.left(43)) != chave.right(1).toInt()))
            return Com("547", QStringLiteral("Rejeição: Dígito Verificador da Chave de Acesso da NF-e Referenciada inválido"));
    }
    return kAceita;
}
} // namespace

Recusa Participantes(const QByteArray& nfe)
{
    const NotaLida nota = LerNota(nfe);
    if (!nota.inf)
        return kMalFormado;
    return Participantes(nota);
}

namespace {

// The value of the first of `campos` an item's ICMS group holds.
QString NoIcms(const xmlNode* det, const char* campo)
{
    const xmlNode* icms = Caminho(det, "imposto/ICMS");
    for (const xmlNode* grupo = icms ? icms->children : nullptr; grupo; grupo = grupo->next)
        if (grupo->type == XML_ELEMENT_NODE)
            return Texto(grupo, campo);
    return {};
}

const xmlNode* GrupoIcms(const xmlNode* det)
{
    const xmlNode* icms = Caminho(det, "imposto/ICMS");
    for (const xmlNode* grupo = icms ? icms->children : nullptr; grupo; grupo = grupo->next)
        if (grupo->type == XML_ELEMENT_NODE)
            return grupo;
    return nullptr;
}

qint64 DoTributo(const xmlNode* det, const char* tributo, const char* campo)
{
    const xmlNode* no = Caminho(det, QByteArray(QByteArrayLiteral("imposto/") + tributo).constData());
    for (const xmlNode* grupo = no ? no->children : nullptr; grupo; grupo = grupo->next)
        if (grupo->type == XML_ELEMENT_NODE && Tem(grupo, campo))
            return Centavos(grupo, campo);
    return 0;
}

} // namespace

namespace {
Recusa Totais(const NotaLida& nota)
{
    const xmlNode* tot = Caminho(nota.inf, "total/ICMSTot");
    if (!tot)
        return kAceita;
    qint64 vProd = 0, vBC = 0, vICMS = 0, vBCST = 0, vST = 0, vFrete = 0, vSeg = 0, vDesc = 0, vOutro = 0,
           vIPI = 0, vPIS = 0, vCOFINS = 0;
    for (const xmlNode* det : Filhos(nota.inf, "det")) {
        const xmlNode* prod = Filho(det, "prod");
        const double calculado = Texto(prod, "qCom").toDouble() * Texto(prod, "vUnCom").toDouble();
        if (std::abs(calculado - Texto(prod, "vProd").toDouble()) > 0.01 + 1e-9)
            return Com("629", QStringLiteral("Rejeição: Valor do Produto difere do produto Valor Unitário de "
                                             "Comercialização e Quantidade Comercial"));
        if (Texto(prod, "indTot") == u"1")
            vProd += Centavos(prod, "vProd");
        vFrete += Centavos(prod, "vFrete");
        vSeg += Centavos(prod, "vSeg");
        vDesc += Centavos(prod, "vDesc");
        vOutro += Centavos(prod, "vOutro");
        vBC += Centavos(NoIcms(det, "vBC"));
        vICMS += Centavos(NoIcms(det, "vICMS"));
        vBCST += Centavos(NoIcms(det, "vBCST"));
        vST += Centavos(NoIcms(det, "vICMSST"));
        vIPI += DoTributo(det, "IPI", "vIPI");
        vPIS += DoTributo(det, "PIS", "vPIS");
        vCOFINS += DoTributo(det, "COFINS", "vCOFINS");
    }
    struct Soma {
        const char* campo;
        qint64 itens;
        const char* cStat;
        const char* xMotivo;
    };
    const Soma somas[] = {
        {"vProd", vProd, "564", "Rejeição: Total do Produto / Serviço difere do somatório dos itens"},
        {"vBC", vBC, "531", "Rejeição: Total da BC ICMS difere do somatório dos itens"},
        {"vICMS", vICMS, "532", "Rejeição: Total do ICMS difere do somatório dos itens"},
        {"vBCST", vBCST, "533", "Rejeição: Total da BC ICMS-ST difere do somatório dos itens"},
        {"vST", vST, "534", "Rejeição: Total do ICMS-ST difere do somatório dos itens"},
        {"vFrete", vFrete, "535", "Rejeição: Total do Frete difere do somatório dos itens"},
        {"vSeg", vSeg, "536", "Rejeição: Total do Seguro difere do somatório dos itens"},
        {"vDesc", vDesc, "537", "Rejeição: Total do Desconto difere do somatório dos itens"},
        {"vIPI", vIPI, "538", "Rejeição: Total do IPI difere do somatório dos itens"},
        {"vPIS", vPIS, "602", "Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ICMS"},
        {"vCOFINS", vCOFINS, "603", "Rejeição: Total do COFINS difere do somatório dos itens sujeitos ao ICMS"},
        {"vOutro", vOutro, "604", "Rejeição: Total do vOutro difere do somatório dos itens"},
    };
    for (const Soma& soma : somas)
        if (Centavos(tot, soma.campo) != soma.itens)
            return Com(soma.cStat, QString::fromUtf8(soma.xMotivo));
    const auto v = [&](const char* campo) { return Centavos(tot, campo); };
    const qint64 vNF = v("vProd") - v("vDesc") - v("vICMSDeson") + v("vST") + v("vFCPST") + v("vFrete") + v("vSeg") +
                       v("vOutro") + v("vII") + v("vIPI") + v("vIPIDevol") +
                       Centavos(nota.inf, "total/ISSQNtot/vServ");
    if (std::abs(v("vNF") - vNF) > 1)
        return Com("610", QStringLiteral("Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF."));
    return kAceita;
}
} // namespace

Recusa Totais(const QByteArray& nfe)
{
    const NotaLida nota = LerNota(nfe);
    if (!nota.inf)
        return kMalFormado;
    return Totais(nota);
}

namespace {
Recusa Tributacao(const NotaLida& nota)
{
    const QString crt = Texto(nota.inf, "emit/CRT");
    const bool simples = crt == u"1" || crt == u"4";
    for (const xmlNode* det : Filhos(nota.inf, "det")) {
        const xmlNode* grupo = GrupoIcms(det);
        if (!grupo)
            continue;
        const bool temCst = Tem(grupo, "CST");
        const bool temCsosn = Tem(grupo, "CSOSN");
        if (simples && temCst)
            return Com("590", QStringLiteral("Rejeição: Informado CST para emissor do Simples Nacional (CRT=1)"));
        if (!simples && temCsosn)
            return Com("591", QStringLiteral("Rejeição: Informado CSOSN para emissor que não é do Simples Nacional "
                                             "(CRT diferente de 1)"));
        // The operation's own ICMS where the group states it; the deferred
        // group states the operation's apart.
        const char* imposto = Nome(grupo, "ICMS51") ? "vICMSOp" : "vICMS";
        if (Tem(grupo, "vBC") && Tem(grupo, "pICMS") && Tem(grupo, imposto)) {
            const double calculado = Texto(grupo, "vBC").toDouble() *
                                     Texto(grupo, "pICMS").toDouble() / 100.0;
            if (std::abs(calculado - Texto(grupo, imposto).toDouble()) > 0.01 + 1e-9)
                return Com("528", QStringLiteral("Rejeição: Valor do ICMS difere do produto BC e Alíquota"));
        }
        // PIS and COFINS at a percentage rate: the same product, within a
        // cent. The national rules give it no code of its own, so it is
        // answered as the uncatalogued error with the detail the manuals allow.
        for (const char* tributo : {"PIS", "COFINS"}) {
            const QByteArray caminho = QByteArrayLiteral("imposto/") + tributo;
            const QByteArray aliquota = QByteArrayLiteral("p") + tributo;
            const QByteArray valor = QByteArrayLiteral("v") + tributo;
            const xmlNode* no = Caminho(det, caminho.constData());
            for (const xmlNode* g = no ? no->children : nullptr; g; g = g->next) {
                if (g->type != XML_ELEMENT_NODE || !Tem(g, "vBC") || !Tem(g, aliquota.constData()) ||
                    !Tem(g, valor.constData()))
                    continue;
                const double calculado = Texto(g, "vBC").toDouble() * Texto(g, aliquota.constData()).toDouble() / 100.0;
                if (std::abs(calculado - Texto(g, valor.constData()).toDouble()) > 0.01 + 1e-9)
                    return Com("999", QStringLiteral("Rejeição: Erro não catalogado [Det: Valor do %1 difere do "
                                                     "produto BC e Alíquota [nItem: %2]]")
                                          .arg(QLatin1String(tributo), Atributo(det, "nItem")));
            }
        }
    }
    return kAceita;
}
} // namespace

Recusa Tributacao(const QByteArray& nfe)
{
    const NotaLida nota = LerNota(nfe);
    if (!nota.inf)
        return kMalFormado;
    return Tributacao(nota);
}

namespace {
Recusa Cfop(const NotaLida& nota)
{
    const QString tpNF = Texto(nota.ide, "tpNF");
    const QString idDest = Texto(nota.ide, "idDest");
    for (const xmlNode* det : Filhos(nota.inf, "det")) {
        const QString cfop = Texto(det, "prod/CFOP");
        const QChar inicio = cfop.isEmpty() ? QChar() : cfop.at(0);
        const bool entrada = inicio == u'1' || inicio == u'2' || inicio == u'3';
        if (tpNF == u"1" && entrada)
            return Com("518", QStringLiteral("Rejeição: CFOP de entrada para NF-e de saída"));
        if (tpNF == u"0" && !entrada)
            return Com("519", QStringLiteral("Rejeição: CFOP de saída para NF-e de entrada"));
        if (idDest == u"1" && inicio != u'1' && inicio != u'5')
            return Com("733", QStringLiteral("Rejeição: CFOP de operação interna e idDest <> 1"));
        if (idDest == u"2" && inicio != u'2' && inicio != u'6')
            return Com("732", QStringLiteral("Rejeição: CFOP de operação interestadual e idDest <> 2"));
        if (idDest == u"3" && inicio != u'3' && inicio != u'7')
            return Com("731", QStringLiteral("Rejeição: CFOP de operação com Exterior e idDest <> 3"));
        if (nota.modelo == u"65" && inicio != u'5')
            return Com("725", QStringLiteral("Rejeição: NFC-e com CFOP inválido"));
    }
    return kAceita;
}
} // namespace

Recusa Cfop(const QByteArray& nfe)
{
    const NotaLida nota = LerNota(nfe);
    if (!nota.inf)
        return kMalFormado;
    return Cfop(nota);
}

namespace {
Recusa DatasDaNota(const NotaLida& nota, const Contexto& contexto)
{
    bool comFuso = false;
    const QDateTime emissao = Instante(Texto(nota.ide, "dhEmi"), &comFuso);
    if (!comFuso || !emissao.isValid())
        return Com("225", QStringLiteral("Rejeição: Falha no Schema XML do lote de NFe"));
    if (emissao.toSecsSinceEpoch() > contexto.recebimento.toSecsSinceEpoch() + kToleranciaRelogioSeg)
        return Com("703", QStringLiteral("Rejeição: Data-Hora de Emissão posterior ao horário de recebimento"));
    const QString tpEmis = Texto(nota.ide, "tpEmis");
    const bool temContingencia = Tem(nota.ide, "dhCont") || Tem(nota.ide, "xJust");
    if (tpEmis == u"1" && temContingencia)
        return Com("556", QStringLiteral("Rejeição: Justificativa de entrada em contingência não deve ser informada "
                                         "para tipo de emissão normal"));
    if (tpEmis != u"1" && !(Tem(nota.ide, "dhCont") && Tem(nota.ide, "xJust")))
        return Com("557", QStringLiteral("Rejeição: A Justificativa de entrada em contingência deve ser informada."));
    if (Tem(nota.ide, "dhCont")) {
        const QDateTime entrada = Instante(Texto(nota.ide, "dhCont"), &comFuso);
        if (!comFuso || !entrada.isValid())
            return Com("225", QStringLiteral("Rejeição: Falha no Schema XML do lote de NFe"));
        if (entrada.toSecsSinceEpoch() > contexto.recebimento.toSecsSinceEpoch() + kToleranciaRelogioSeg)
            return Com("558", QStringLiteral("Rejeição: Data de entrada em contingência posterior a data de recebimento."));
    }
    return kAceita;
}
} // namespace

Recusa DatasDaNota(const QByteArray& nfe, const Contexto& contexto)
{
    const NotaLida nota = LerNota(nfe);
    if (!nota.inf)
        return kMalFormado;
    return DatasDaNota(nota, contexto);
}

namespace {
const QString kNomeHomologacaoNFe = QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
const QString kItemHomologacaoNFCe = QStringLiteral("NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
} // namespace

namespace {
Recusa Homologacao(const NotaLida& nota)
{
    if (Texto(nota.ide, "tpAmb") != u"2")
        return kAceita;
    if (nota.modelo == u"65") {
        const std::vector<xmlNode*> itens = Filhos(nota.inf, "det");
        if (!itens.empty() && Texto(itens.front(), "prod/xProd") != kItemHomologacaoNFCe)
            return Com("373", QStringLiteral("Rejeição: Descricao do primeiro item diferente de NOTA FISCAL EMITIDA EM "
                                             "AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"));
    }
    if (Tem(nota.inf, "dest/xNome") && Texto(nota.inf, "dest/xNome") != kNomeHomologacaoNFe)
        return Com("598", QStringLiteral("Rejeição: NF-e emitida em ambiente de homologação com Razão Social do "
                                         "destinatário diferente de NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM "
                                         "VALOR FISCAL"));
    return kAceita;
}
} // namespace

Recusa Homologacao(const QByteArray& nfe)
{
    const NotaLida nota = LerNota(nfe);
    if (!nota.inf)
        return kMalFormado;
    return Homologacao(nota);
}

namespace {
Recusa ConsumidorFinal(const NotaLida& nota, const Contexto& contexto)
{
    if (nota.modelo != u"65")
        return kAceita;
    const QString tpImp = Texto(nota.ide, "tpImp");
    if (tpImp != u"4" && tpImp != u"5")
        return Com("709", QStringLiteral("Rejeição: NFC-e com formato de DANFE inválido"));
    if (Texto(nota.ide, "tpNF") == u"0")
        return Com("706", QStringLiteral("Rejeição: NFC-e para operação de entrada"));
    if (Texto(nota.ide, "idDest") != u"1")
        return Com("707", QStringLiteral("Rejeição: NFC-e para operação interestadual ou com o exterior"));
    if (Texto(nota.ide, "indFinal") != u"1")
        return Com("716", QStringLiteral("Rejeição: NFC-e em operação não destinada a consumidor final"));
    if (Tem(nota.inf, "cobr"))
        return Com("760", QStringLiteral("Rejeição: NFC-e com dados de cobrança (Fatura, Duplicata)"));
    // The QR code: the key, the version, the environment, and (off line)
    // the day, total and digest, then the CSC's identifier and the hash of
    // all of it with the CSC.
    const xmlNode* raiz = xmlDocGetRootElement(nota.doc.get());
    const QString qrCode = Texto(raiz, "infNFeSupl/qrCode").trimmed();
    if (qrCode.isEmpty())
        return Com("394", QStringLiteral("Rejeição: Nota Fiscal sem a informação do QR-Code"));
    const QStringList partes = qrCode.section(QStringLiteral("?p="), 1).split(u'|');
    const QString chave = Atributo(nota.inf, "Id").mid(3);
    if (partes.value(0) != chave)
        return Com("397", QStringLiteral("Rejeição: Parâmetro do QR-Code divergente da Nota Fiscal (chAcesso)"));
    if (partes.value(1) != u"2")
        return Com("398", QStringLiteral("Rejeição: Parâmetro nVersao do QR-Code difere do previsto"));
    const bool offline = partes.size() == 8;
    const QString idToken = partes.value(offline ? 6 : 3);
    const QString cnpj = Texto(nota.inf, "emit/CNPJ");
    const QString csc = contexto.csc ? contexto.csc(cnpj, idToken) : QString();
    if (csc.isEmpty() && contexto.csc && !contexto.csc(cnpj, QString()).isEmpty())
        return Com("462", QStringLiteral("Rejeição: Código Identificador do CSC no QR-Code não cadastrado na SEFAZ"));
    if (!csc.isEmpty()) {
        const QString assinado = partes.mid(0, partes.size() - 1).join(u'|') + csc;
        const QString hash = QString::fromLatin1(
            QCryptographicHash::hash(assinado.toUtf8(), QCryptographicHash::Sha1).toHex().toUpper());
        if (partes.size() < 5 || partes.back() != hash)
            return Com("464", QStringLiteral("Rejeição: Código de Hash no QR-Code difere do calculado"));
    }
    return kAceita;
}
} // namespace

Recusa ConsumidorFinal(const QByteArray& nfe, const Contexto& contexto)
{
    const NotaLida nota = LerNota(nfe);
    if (!nota.inf)
        return kMalFormado;
    return ConsumidorFinal(nota, contexto);
}

namespace {
Recusa Pagamentos(const NotaLida& nota)
{
    const xmlNode* pag = Filho(nota.inf, "pag");
    if (!pag)
        return kAceita;
    qint64 pago = 0;
    bool semPagamento = false;
    for (const xmlNode* det : Filhos(pag, "detPag")) {
        pago += Centavos(det, "vPag");
        semPagamento = semPagamento || Texto(det, "tPag") == u"90";
    }
    if (semPagamento)
        return kAceita;
    const qint64 vNF = Centavos(nota.inf, "total/ICMSTot/vNF");
    if (pago < vNF)
        return Com("865", QStringLiteral("Rejeição: Total dos pagamentos menor que o total da nota"));
    const bool temTroco = Tem(pag, "vTroco");
    if (pago > vNF && !temTroco && nota.modelo == u"65")
        return Com("866", QStringLiteral("Rejeição: Ausência de troco"));
    if (temTroco && Centavos(pag, "vTroco") != pago - vNF)
        return Com("869", QStringLiteral("Rejeição: Valor do troco incorreto"));
    return kAceita;
}
} // namespace

Recusa Pagamentos(const QByteArray& nfe)
{
    const NotaLida nota = LerNota(nfe);
    if (!nota.inf)
        return kMalFormado;
    return Pagamentos(nota);
}

namespace {
Recusa FormaDeEmissao(const NotaLida& nota, const Contexto& contexto)
{
    const QString tpEmis = Texto(nota.ide, "tpEmis");
    const bool svcAn = contexto.servico.endsWith(u"SVCAN");
    const bool svcRs = contexto.servico.endsWith(u"SVCRS");
    if ((svcAn || svcRs) && nota.modelo == u"65")
        return Com("783", QStringLiteral("Rejeição: NFC-e não é autorizada pela SVC"));
    if ((svcAn && tpEmis != u"6") || (svcRs && tpEmis != u"7"))
        return Com("713", QStringLiteral("Rejeição: Tipo de Emissão diferente de 6 ou 7 para contingência da SVC acessada"));
    if (!svcAn && !svcRs && (tpEmis == u"3" || tpEmis == u"6" || tpEmis == u"7"))
        return Com("570", QStringLiteral("Rejeição: Tipo de Emissão 3, 6 ou 7 só é válido nas contingências SCAN/SVC"));
    if (tpEmis == u"9" && nota.modelo == u"55")
        return Com("711", QStringLiteral("Rejeição: NF-e com contingência off-line"));
    if (tpEmis == u"4" && contexto.epecRegistrado && !contexto.epecRegistrado(Atributo(nota.inf, "Id").mid(3)))
        return Com("468", QStringLiteral("Rejeição: NF-e com Tipo Emissão = 4, sem EPEC correspondente"));
    return kAceita;
}
} // namespace

Recusa FormaDeEmissao(const QByteArray& nfe, const Contexto& contexto)
{
    const NotaLida nota = LerNota(nfe);
    if (!nota.inf)
        return kMalFormado;
    return FormaDeEmissao(nota, contexto);
}

Recusa Nota(const QByteArray& nfe, const Contexto& contexto)
{
    const NotaLida nota = LerNota(nfe);
    if (!nota.inf)
        return kMalFormado;
    const std::function<Recusa()> familias[] = {
        [&] { return ChaveDaNota(nota); },        [&] { return EmitenteECertificado(nota, contexto); },
        [&] { return FormaDeEmissao(nota, contexto); }, [&] { return DatasDaNota(nota, contexto); },
        [&] { return Participantes(nota); },      [&] { return Homologacao(nota); },
        [&] { return ConsumidorFinal(nota, contexto); }, [&] { return Cfop(nota); },
        [&] { return Tributacao(nota); },         [&] { return Totais(nota); },
        [&] { return Pagamentos(nota); },
    };
    for (const auto& familia : familias)
        if (Recusa recusa = familia())
            return recusa;
    return kAceita;
}

// --- events -----------------------------------------------------------------

Recusa Evento(const QByteArray& evento, const Contexto& contexto, const NotaAutorizada& nota)
{
    const Doc doc = Ler(evento);
    if (!doc)
        return kMalFormado;
    const xmlNode* raiz = xmlDocGetRootElement(doc.get());
    const xmlNode* inf = Nome(raiz, "infEvento") ? raiz : Filho(raiz, "infEvento");
    if (!inf)
        return kMalFormado;
    const bool mdfe = Nome(raiz, "eventoMDFe");
    const bool cte = Nome(raiz, "eventoCTe");
    const QString chave = Texto(inf, mdfe ? "chMDFe" : cte ? "chCTe" : "chNFe");
    const QString tipo = Texto(inf, "tpEvento");
    const QString sequencia = Texto(inf, "nSeqEvento");
    const QString id = Atributo(inf, "Id");
    // "ID", the type, the key and the sequence (two digits; the CT-e and
    // MDF-e layouts also know three).
    const QString semSequencia = QStringLiteral("ID") + tipo + chave;
    const bool idCerto = id == semSequencia + sequencia.rightJustified(2, u'0') ||
                         ((mdfe || cte) && id == semSequencia + sequencia.rightJustified(3, u'0'));
    if (!idCerto)
        return mdfe ? Com("628", QStringLiteral("Rejeição: Erro Atributo ID do evento não corresponde à concatenação dos "
                                                "campos (“ID” + tpEvento + chMDFe + nSeqEvento)"))
                    : Com("572", QStringLiteral("Rejeição: Erro Atributo ID do evento não corresponde a concatenação dos "
                                                "campos (“ID” + tpEvento + chNFe + nSeqEvento)"));
    if (!Digitos(chave, 44) || DigitoChave(chave.left(43)) != chave.right(1).toInt())
        return Com("236", QStringLiteral("Rejeição: Chave de Acesso com dígito verificador inválido"));
    const int numeroSequencia = sequencia.toInt();
    // A cancellation or an EPEC is one of its document; other events go to 20.
    const bool unico = tipo == u"110111" || tipo == u"110140" || tipo == u"110113";
    if (numeroSequencia < 1 || numeroSequencia > (unico ? 1 : 20))
        return mdfe ? Com("636", QStringLiteral("Rejeição: O número sequencial do evento é maior que o permitido"))
                    : Com("594", QStringLiteral("Rejeição: O número de sequencia do evento informado é maior que o permitido"));
    bool comFuso = false;
    const QDateTime quando = Instante(Texto(inf, "dhEvento"), &comFuso);
    if (!comFuso || !quando.isValid())
        return Com("215", QStringLiteral("Rejeição: Falha no schema XML"));
    if (quando.toSecsSinceEpoch() > contexto.recebimento.toSecsSinceEpoch() + kToleranciaRelogioSeg)
        return mdfe ? Com("635", QStringLiteral("Rejeição: A data do evento não pode ser maior que a data do processamento"))
                    : Com("578", QStringLiteral("Rejeição: A data do evento não pode ser maior que a data do processamento"));
    const QString autor = Texto(inf, "CNPJ");
    if (!autor.isEmpty() && !CnpjValido(autor))
        return mdfe ? Com("627", QStringLiteral("Rejeição: CNPJ do autor do evento inválido"))
                    : Com("489", QStringLiteral("Rejeição: CNPJ informado inválido (DV ou zeros)"));
    // The CT-e's and MDF-e's detail wraps its fields in a group of its own.
    const xmlNode* conteudo = Filho(inf, "detEvento");
    if (const xmlNode* f = conteudo ? xmlFirstElementChild(const_cast<xmlNode*>(conteudo)) : nullptr;
        f && xmlStrncmp(f->name, reinterpret_cast<const xmlChar*>("ev"), 2) == 0)
        conteudo = f;
    if (const QString cpf = Texto(Caminho(conteudo, "condutor"), "CPF");
        mdfe && Tem(conteudo, "condutor") && !CpfValido(cpf))
        return Com("645", QStringLiteral("Rejeição: CPF do condutor inválido"));
    const QString justificativa = Texto(conteudo, "xJust");
    if (Tem(conteudo, "xJust") && (justificativa.size() < 15 || justificativa.size() > 255))
        return Com("215", QStringLiteral("Rejeição: Falha no schema XML"));
    // The issuer's own events: the key's CNPJ is the author's.
    const bool doEmitente = unico || tipo == u"110110" || tipo == u"110112" || tipo == u"110114";
    if (doEmitente && !autor.isEmpty() && chave.mid(6, 14) != autor)
        return mdfe ? Com("632", QStringLiteral("Rejeição: O autor do evento diverge do emissor do MDF-e"))
                    : Com("574", QStringLiteral("Rejeição: O autor do evento diverge do emissor da NF-e"));
    if ((tipo == u"110140" || tipo == u"110113") && chave.mid(34, 1) != u"4")
        return Com("484", QStringLiteral("Rejeição: Chave de Acesso com tipo de emissão diferente de 4 (posição 35 da "
                                         "Chave de Acesso)"));
    if (tipo == u"110111" && !nota.nProt.isEmpty()) {
        if (Texto(conteudo, "nProt") != nota.nProt)
            return Com("222", QStringLiteral("Rejeição: Protocolo de Autorização de Uso difere do cadastrado"));
        // An NF-e is cancelled within a day of its authorisation.
        if (!mdfe && !cte && nota.autorizacao.isValid() &&
            quando.toSecsSinceEpoch() - nota.autorizacao.toSecsSinceEpoch() > 24 * 60 * 60)
            return Com("501", QStringLiteral("Rejeição: Prazo de cancelamento superior ao previsto na Legislação"));
    }
    return kAceita;
}

// --- voiding ----------------------------------------------------------------

Recusa Inutilizacao(const QByteArray& inutilizacao, const Contexto& contexto,
                    const std::function<bool(const QString&, const QString&, int, int)>& usados)
{
    const Doc doc = Ler(inutilizacao);
    if (!doc)
        return kMalFormado;
    const xmlNode* raiz = xmlDocGetRootElement(doc.get());
    const xmlNode* inf = Nome(raiz, "infInut") ? raiz : Filho(raiz, "infInut");
    if (!inf)
        return kMalFormado;
    const QString cnpj = Texto(inf, "CNPJ");
    if (!CnpjValido(cnpj))
        return Com("207", QStringLiteral("Rejeição: CNPJ do emitente inválido"));
    if (!contexto.cnpjCertificado.isEmpty() && CnpjBase(cnpj) != CnpjBase(contexto.cnpjCertificado))
        return Com("213", QStringLiteral("Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital"));
    const QString modelo = Texto(inf, "mod");
    const int serie = Texto(inf, "serie").toInt();
    const int inicio = Texto(inf, "nNFIni").toInt();
    const int fim = Texto(inf, "nNFFin").toInt();
    if (inicio > fim)
        return Com("224", QStringLiteral("Rejeição: A faixa inicial é maior que a faixa final"));
    if (fim - inicio + 1 > 10000)
        return Com("201", QStringLiteral("Rejeição: Número máximo de numeração a inutilizar ultrapassou o limite"));
    const int ano = Texto(inf, "ano").toInt();
    if (ano > contexto.recebimento.date().year() % 100)
        return Com("453", QStringLiteral("Rejeição: Ano de inutilização não pode ser superior ao Ano atual"));
    if (usados)
        for (int numero = inicio; numero <= fim; ++numero)
            if (usados(cnpj, modelo, serie, numero))
                return Com("241", QStringLiteral("Rejeição: Um número da faixa já foi utilizado"));
    return kAceita;
}

namespace {

// A slice of the access key against the field of `ide` it repeats
// (zero-padded to the slice), where the document carries that field.
struct ParteDaChave {
    int inicio;
    int tamanho;
    const char* campo;
};

bool ChaveConfere(const QString& chave, const xmlNode* ide, std::initializer_list<ParteDaChave> partes)
{
    for (const ParteDaChave& parte : partes)
        if (Tem(ide, parte.campo) &&
            Texto(ide, parte.campo).rightJustified(parte.tamanho, u'0') != chave.mid(parte.inicio, parte.tamanho))
            return false;
    return true;
}

// Whether `base64` is the RSA-SHA1 signature of `chave` by the certificate
// (Base64 DER, as a signature's X509Certificate carries it).
bool AssinaturaDaChaveConfere(const QString& chave, const QByteArray& base64, const QByteArray& certificadoBase64)
{
    const QByteArray der = QByteArray::fromBase64(certificadoBase64);
    const auto* inicio = reinterpret_cast<const unsigned char*>(der.constData());
    std::unique_ptr<X509, decltype(&X509_free)> certificado(d2i_X509(nullptr, &inicio, long(der.size())), X509_free);
    if (!certificado)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> chavePublica(X509_get_pubkey(certificado.get()), EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> contexto(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    const QByteArray assinatura = QByteArray::fromBase64(base64);
    const QByteArray dados = chave.toLatin1();
    return chavePublica && contexto &&
           EVP_DigestVerifyInit(contexto.get(), nullptr, EVP_sha1(), nullptr, chavePublica.get()) == 1 &&
           EVP_DigestVerify(contexto.get(), reinterpret_cast<const unsigned char*>(assinatura.constData()),
                            size_t(assinatura.size()), reinterpret_cast<const unsigned char*>(dados.constData()),
                            size_t(dados.size())) == 1;
}

} // namespace

// --- the CT-e ---------------------------------------------------------------

Recusa Conhecimento(const QByteArray& cte, const Contexto& contexto)
{
    const Doc doc = Ler(cte);
    if (!doc)
        return kMalFormado;
    const xmlNode* raiz = xmlDocGetRootElement(doc.get());
    const xmlNode* inf = Nome(raiz, "infCte") ? raiz : Filho(raiz, "infCte");
    if (!inf)
        return kMalFormado;
    const QString chave = Atributo(inf, "Id").mid(3);
    if (!Digitos(chave, 44) || DigitoChave(chave.left(43)) != chave.right(1).toInt())
        return Com("253", QStringLiteral("Rejeição: Digito Verificador da chave de acesso composta inválida"));
    const xmlNode* ide = Filho(inf, "ide");
    if (!ChaveConfere(chave, ide, {{0, 2, "cUF"}, {20, 2, "mod"}, {22, 3, "serie"}, {25, 9, "nCT"}, {34, 1, "tpEmis"},
                                   {35, 8, "cCT"}, {43, 1, "cDV"}}))
        return Com("227", QStringLiteral("Rejeição: Erro na composição do Campo ID"));
    // A virtual authoriser takes only its own form: SVC-RS 7, SVC-SP 8.
    const QString forma = chave.mid(34, 1);
    const bool svcRs = contexto.servico.endsWith(u"SVCRS");
    const bool svcSp = contexto.servico.endsWith(u"SVCSP");
    if ((svcRs && forma != u"7") || (svcSp && forma != u"8") || (!svcRs && !svcSp && (forma == u"7" || forma == u"8")))
        return Com("516", QStringLiteral("Rejeição: O tpEmis informado é incompatível com SVC-[SP/RS]"));
    // Every contingency form says when it began and why; the normal one
    // says neither. No national code of its own: the uncatalogued error.
    const bool contingencia = forma != u"1";
    const bool temEntrada = Tem(ide, "dhCont") && Tem(ide, "xJust");
    if (contingencia && !temEntrada)
        return Com("999", QStringLiteral("Rejeição: Erro não catalogado [Det: CT-e em contingência (tpEmis %1) sem a "
                                         "data e a justificativa de entrada em contingência]")
                              .arg(forma));
    if (!contingencia && (Tem(ide, "dhCont") || Tem(ide, "xJust")))
        return Com("999", QStringLiteral("Rejeição: Erro não catalogado [Det: CT-e normal com data ou justificativa de "
                                         "entrada em contingência]"));
    if (contingencia) {
        bool comFuso = false;
        const QDateTime entrada = Instante(Texto(ide, "dhCont"), &comFuso);
        const qsizetype motivo = Texto(ide, "xJust").size();
        if (!comFuso || !entrada.isValid() || motivo < 15 || motivo > 256)
            return Com("215", QStringLiteral("Rejeição: Falha no schema XML"));
        if (entrada.toSecsSinceEpoch() > contexto.recebimento.toSecsSinceEpoch() + kToleranciaRelogioSeg)
            return Com("999", QStringLiteral("Rejeição: Erro não catalogado [Det: Data de entrada em contingência "
                                             "posterior a data de recebimento]"));
    }
    const QString cnpj = Texto(inf, "emit/CNPJ");
    if (Tem(inf, "emit/CNPJ") && !CnpjValido(cnpj))
        return Com("207", QStringLiteral("Rejeição: CNPJ do emitente inválido"));
    if (!cnpj.isEmpty() && !contexto.cnpjCertificado.isEmpty() && CnpjBase(cnpj) != CnpjBase(contexto.cnpjCertificado))
        return Com("213", QStringLiteral("Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital"));
    {
        struct Papel {
            const char* caminho;
            const char* codigoCnpj;
            const char* textoCnpj;
            const char* codigoCpf;
            const char* textoCpf;
        };
        static const Papel papeis[] = {
            {"rem", "415", "Rejeição: CNPJ do remetente inválido", "416", "Rejeição: CPF do remetente inválido"},
            {"dest", "208", "Rejeição: CNPJ do destinatário inválido", "237", "Rejeição: CPF do destinatário inválido"},
            {"exped", "428", "Rejeição: CNPJ do expedidor inválido", "429", "Rejeição: CPF do expedidor inválido"},
            {"receb", "436", "Rejeição: CNPJ do recebedor inválido", "437", "Rejeição: CPF do recebedor inválido"},
            {"ide/toma4", "444", "Rejeição: CNPJ do tomador inválido", "445", "Rejeição: CPF do tomador inválido"},
        };
        for (const Papel& papel : papeis) {
            const xmlNode* no = Caminho(inf, papel.caminho);
            if (!no)
                continue;
            if (Tem(no, "CNPJ") && !CnpjValido(Texto(no, "CNPJ")))
                return Com(papel.codigoCnpj, QString::fromUtf8(papel.textoCnpj));
            if (Tem(no, "CPF") && !CpfValido(Texto(no, "CPF")))
                return Com(papel.codigoCpf, QString::fromUtf8(papel.textoCpf));
        }
    }
    if (Texto(inf, "ide/tpAmb") == u"2") {
        static const QString homologacao = QStringLiteral("CT-E EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
        struct Parte {
            const char* grupo;
            const char* cStat;
            const char* nome;
        };
        static const Parte partes[] = {{"rem", "646", "remetente"},
                                       {"exped", "647", "expedidor"},
                                       {"receb", "648", "recebedor"},
                                       {"dest", "649", "destinatário"}};
        for (const Parte& parte : partes)
            if (const xmlNode* no = Filho(inf, parte.grupo); no && Texto(no, "xNome") != homologacao)
                return Com(parte.cStat, QStringLiteral("Rejeição: CT-e emitido em ambiente de homologação com Razão "
                                                       "Social do %1 diferente de %2")
                                            .arg(QString::fromUtf8(parte.nome), homologacao));
    }
    return kAceita;
}

// --- the manifest -----------------------------------------------------------

Recusa Manifesto(const QByteArray& mdfe, const Contexto& contexto)
{
    const Doc doc = Ler(mdfe);
    if (!doc)
        return kMalFormado;
    const xmlNode* raiz = xmlDocGetRootElement(doc.get());
    xmlNode* inf = Nome(raiz, "infMDFe") ? const_cast<xmlNode*>(raiz) : Filho(raiz, "infMDFe");
    if (!inf)
        return kMalFormado;
    const QString id = Atributo(inf, "Id");
    const QString chave = id.mid(4);
    if (!id.startsWith(u"MDFe") || !Digitos(chave, 44))
        return Com("227", QStringLiteral("Rejeição: Erro na composição do Campo ID"));
    if (DigitoChave(chave.left(43)) != chave.right(1).toInt() ||
        Texto(inf, "ide/cDV") != chave.right(1))
        return Com("253", QStringLiteral("Rejeição: Digito Verificador da chave de acesso composta inválido"));
    if (!ChaveConfere(chave, Filho(inf, "ide"), {{0, 2, "cUF"}, {20, 2, "mod"}, {22, 3, "serie"}, {25, 9, "nMDF"},
                                                 {34, 1, "tpEmis"}, {35, 8, "cMDF"}}))
        return Com("227", QStringLiteral("Rejeição: Erro na composição do Campo ID"));
    // The QR code opens this manifest; one issued offline also carries the
    // issuer's signature of its key, which the authoriser checks with the
    // certificate that signed the manifest. No national code for a missing
    // or wrong signature: the uncatalogued error.
    const QString tpEmis = Texto(inf, "ide/tpEmis");
    if (const xmlNode* qr = Caminho(raiz, "infMDFeSupl/qrCodMDFe")) {
        const QUrlQuery parametros(QUrl(Texto(qr)).query());
        if (parametros.queryItemValue(QStringLiteral("chMDFe")) != chave)
            return Com("481", QStringLiteral("Rejeição: Parâmetro chave de acesso do QR Code divergente do MDF-e"));
        const QString assinatura = parametros.queryItemValue(QStringLiteral("sign"), QUrl::FullyDecoded);
        if (tpEmis == u"2" && assinatura.isEmpty())
            return Com("999", QStringLiteral("Rejeição: Erro não catalogado [Det: MDF-e em contingência sem a "
                                             "assinatura da chave no QR Code]"));
        const QString certificado = Texto(raiz, "Signature/KeyInfo/X509Data/X509Certificate");
        if (tpEmis == u"2" && !certificado.isEmpty() &&
            !AssinaturaDaChaveConfere(chave, assinatura.toLatin1(), certificado.toLatin1()))
            return Com("999", QStringLiteral("Rejeição: Erro não catalogado [Det: Assinatura da chave no QR Code do "
                                             "MDF-e em contingência difere da calculada]"));
    } else if (tpEmis == u"2") {
        return Com("999", QStringLiteral("Rejeição: Erro não catalogado [Det: MDF-e em contingência sem a "
                                         "assinatura da chave no QR Code]"));
    }
    const QString cnpj = Texto(inf, "emit/CNPJ");
    if (Tem(inf, "emit/CNPJ") && !CnpjValido(cnpj))
        return Com("207", QStringLiteral("Rejeição: CNPJ do emitente inválido"));
    if (!cnpj.isEmpty() && !contexto.cnpjCertificado.isEmpty() && CnpjBase(cnpj) != CnpjBase(contexto.cnpjCertificado))
        return Com("213", QStringLiteral("Rejeição: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital"));
    bool comFuso = false;
    const QDateTime emissao = Instante(Texto(inf, "ide/dhEmi"), &comFuso);
    if (!comFuso || !emissao.isValid())
        return Com("215", QStringLiteral("Rejeição: Falha no schema XML"));
    if (emissao.toSecsSinceEpoch() > contexto.recebimento.toSecsSinceEpoch() + kToleranciaRelogioSeg)
        return Com("212", QStringLiteral("Rejeição: Data/hora de emissão MDF-e posterior a data/hora de recebimento"));
    for (const xmlNode* condutor : Descendentes(inf, "condutor"))
        if (!CpfValido(Texto(condutor, "CPF")))
            return Com("645", QStringLiteral("Rejeição: CPF do condutor inválido"));
    // The owner of a hired tractor or trailer. No national code of its own:
    // the uncatalogued error, with the detail.
    for (const xmlNode* prop : Descendentes(inf, "prop")) {
        if (Tem(prop, "CPF") && !CpfValido(Texto(prop, "CPF")))
            return Com("999", QStringLiteral("Rejeição: Erro não catalogado [Det: CPF do proprietário do veículo inválido]"));
        if (Tem(prop, "CNPJ") && !CnpjValido(Texto(prop, "CNPJ")))
            return Com("999", QStringLiteral("Rejeição: Erro não catalogado [Det: CNPJ do proprietário do veículo inválido]"));
    }
    // Every other party (contracting party, insurer, toll and payment
    // parties, authorised readers) is held to its check digits too.
    for (const char* campo : {"CNPJ", "CPF"})
        for (const xmlNode* no : Descendentes(inf, campo)) {
            const QString numero = Texto(no);
            if (numero.isEmpty() || (qstrcmp(campo, "CNPJ") == 0 ? CnpjValido(numero) : CpfValido(numero)))
                continue;
            return Com("999", QStringLiteral("Rejeição: Erro não catalogado [Det: %1 %2 inválido]")
                                  .arg(QString::fromLatin1(campo), numero));
        }
    int nfes = 0;
    int ctes = 0;
    for (const xmlNode* no : Descendentes(inf, "chNFe")) {
        ++nfes;
        if (const QString motivo = MotivoChaveInvalida(Texto(no), QStringLiteral("55")); !motivo.isEmpty())
            return Com("604", QStringLiteral("Rejeição: Chave de acesso da NF-e informada inválida [chNFe: %1] [Motivo: %2]")
                                  .arg(Texto(no), motivo));
    }
    for (const xmlNode* no : Descendentes(inf, "chCTe")) {
        ++ctes;
        if (const QString motivo = MotivoChaveInvalida(Texto(no), QStringLiteral("57")); !motivo.isEmpty())
            return Com("601", QStringLiteral("Rejeição: Chave de acesso do CT-e informado inválida [chCTe: %1] [Motivo: %2]")
                                  .arg(Texto(no), motivo));
    }
    const xmlNode* tot = Filho(inf, "tot");
    if (Texto(tot, "qNFe").toInt() != nfes || Texto(tot, "qCTe").toInt() != ctes)
        return Com("667", QStringLiteral("Rejeição: Quantidade informada no grupo de totalizadores não confere com a "
                                         "quantidade de documentos relacionada"));
    return kAceita;
}

} // namespace ne::test::regras
