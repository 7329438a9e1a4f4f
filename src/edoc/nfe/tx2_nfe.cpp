/*
 * Builds the TX2 text of one NF-e by running the note's queries and writing their columns as
 * fields. MontarTX2NFe drives it: it reads the note's basic data, queries and checks the header,
 * then appends references, billing, items, payments and e-mail lines to the list held by nota.NFe,
 * and stores the finished text. The order of those steps matters, because the text is written
 * front to back and the component path writes its references only after the items. The helpers
 * keep no state of their own apart from the component path's e-mail writer and the list of
 * referenced keys kept under number 33.
 */
#include "edoc/nfe/tx2_nfe.h"

#include "edoc/situacao_nota.h"

#include "core/data_module.h"
#include "core/u_vorna_db.h"
#include "edoc/csrt_edoc.h"
#include "edoc/nfe/consultas_tx2_nfe.h"
#include "edoc/nfe/itens_tx2_nfe.h"
#include "edoc/nfe/pagamento_tx2_nfe.h"
#include "edoc/retornos_sefaz.h"
#include "edoc/tx2.h"
#include "platform/data/connection.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/data/types.h"
#include "platform/ui/prompts.h"

#include <QHash>

#include <stdexcept>

namespace ne::edoc::nfe {
namespace {

// The key under which the component path lists the keys already referenced.
constexpr int kChaveReferencias = 33;

// Looks the database up by alias on each call instead of keeping a reference, so the queries here
// follow whatever AliasBanco returns at that moment.
data::Database& BancoNFe()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("NF-e"));
}

// Each row comes back as column and value pairs. The column names become field names in the text,
// so renaming a column in a query changes what is sent.
std::vector<tx2::LinhaTX2> Linhas(const QString& sql, const data::Params& params)
{
    return tx2::LinhasDaConsulta(BancoNFe(), sql, params);
}

// The column name is matched without regard to case. A missing column and a NULL value both give
// an empty string, so callers cannot tell them apart.
QString Campo(const tx2::LinhaTX2& linha, QStringView nome)
{
    for (const auto& [coluna, valor] : linha)
        if (coluna.compare(nome, Qt::CaseInsensitive) == 0)
            return valor.toString();
    return {};
}

// The same part name opens and closes the block, and the fields have to lie between the two lines
// to belong to that part.
void EscreveParte(QStringList& linhas, const QString& parte, const tx2::LinhaTX2& linha)
{
    linhas << tx2::IncluirParte(parte);
    tx2::EscreveCampos(linhas, linha);
    linhas << tx2::SalvarParte(parte);
}

// Billing has its own pair of opening and closing lines, so it does not go through EscreveParte.
void EscreveCobranca(QStringList& linhas, const tx2::LinhaTX2& linha)
{
    linhas << tx2::kIncluirCobranca;
    tx2::EscreveCampos(linhas, linha);
    linhas << tx2::kSalvarCobranca;
}

// What the build reads of the note before its header.
struct DadosNota {
    double codigoEmpresa = 0;
    // Decides two things: a leading '3' stops the build, and a leading '2' renames the reference
    // fields.
    QString versaoXml;
    bool enviaHashCSRT = false;
    QString ufEmpresa;
    // The key already saved with the note, needed for the CSRT hash before the header query can
    // run.
    QString chaveGravada;
    QDateTime emissao;
    // Kept as a number because it is handed unchanged to the header query as NAO_ENVIA_TRANSP.
    int naoEnviaTransporte = 0;
    bool pessoaFisica = false;
};

// Columns are read by position, so the select list of kDadosNota and the indexes 0 to 7 below must
// change together.
DadosNota LeDadosNota(double idNota)
{
    const std::vector<QVariant> linha = BancoNFe().SelectRow(consultas::kDadosNota, ParametroNota(idNota));
    if (linha.empty())
        throw std::runtime_error(
            QStringLiteral("Atenção! NF-e %1 não encontrada.").arg(idNota, 0, 'f', 0).toStdString());
    DadosNota d;
    d.codigoEmpresa = linha[0].toDouble();
    d.versaoXml = linha[1].toString().trimmed();
    // Only the value 1 turns the hash on; NULL converts to 0 and leaves it off.
    d.enviaHashCSRT = linha[2].toInt() == 1;
    d.ufEmpresa = linha[3].toString();
    d.chaveGravada = linha[4].toString().trimmed();
    d.emissao = linha[5].toDateTime();
    d.naoEnviaTransporte = linha[6].toInt();
    d.pessoaFisica = linha[7].toString().trimmed().toUpper() == u"F";
    return d;
}

// The note's issue date under the consumption-tax reform; a failure of the
// server function counts as not yet.
int ReformaTributariaAtiva(const QDateTime& emissao)
{
    try {
        data::Params params;
        params.CreateParam(data::ftDateTime, QStringLiteral("DATA")).SetAsDateTime(emissao);
        const std::vector<QVariant> linha = BancoNFe().SelectRow(
            QStringLiteral("SELECT VORNA_FIS.PKG_REFORMA_TRIBUTARIA_CONSUMO.REFORMA_TRIBUTARIA_ATIVA(:DATA) FROM DUAL"),
            params);
        // The result goes both to the header query and to the items. A 0, which is also the answer
        // on failure, keeps the delivery place out of the note.
        return linha.empty() ? 0 : linha.front().toInt();
    } catch (const std::exception&) {
        return 0;
    }
}

// The entry-category check: an entry note whose category updates no stock
// needs the reversal movement its cancellation will post.
void ValidarCategoriaEntrada(int tpNF, double idNota, ui::RoadLog& log)
{
    // Type 0 is an entry note. A header without tpNF_B11 also converts to 0 and is therefore
    // checked as an entry.
    if (tpNF != 0)
        return;
    log.Write(QStringLiteral("Validando Categoria da Nota de Entrada"));
    const std::vector<QVariant> linha = BancoNFe().SelectRow(consultas::kCategoriaEntrada, ParametroNota(idNota));
    // The query returns a row only for a category that lacks the reversal movement, so an empty
    // result means the note passes.
    if (!linha.empty())
        throw std::runtime_error(
            (QStringLiteral("Atenção! Operação não permitida! É necessário parametrizar o Tipo de Movimentação de "
                            "Estorno(Saída) na Categoria da Nota!\rCategoria de Entrada: ") +
             tx2::ValorTexto(linha[0]).toString() + u'-' + linha[1].toString())
                .toStdString());
    log.Write(QStringLiteral("Categoria da Nota de Entrada Validada!!"));
}

// A natural-person issuer may only use the series SEFAZ reserves for it.
void ValidarSeriePessoaFisica(bool pessoaFisica, const QString& serie)
{
    if (!pessoaFisica)
        return;
    // The flag separates a real number from text that does not convert: a blank series or "A1" is
    // refused, not read as 0. Both limits are included, so 920 and 969 pass while 919 and 970
    // throw.
    bool numero = false;
    const int s = serie.trimmed().toInt(&numero);
    if (!numero || s < 920 || s > 969)
        throw std::runtime_error((QStringLiteral("Atenção! Série ") + serie.trimmed() +
                                  QStringLiteral(" não permitida para emitente Pessoa Física. Para este tipo de "
                                                 "emitente utilize série entre 920 e 969"))
                                     .toStdString());
}

// The hashCSRT the header carries, empty when the company does not send it.
QString HashCSRTNota(const DadosNota& dados)
{
    if (!dados.enviaHashCSRT)
        return {};
    const QString codigo = CodigoCSRT(dados.ufEmpresa);
    if (codigo.isEmpty())
        throw std::runtime_error("Atenção! Código CSRT do responsável técnico não configurado.");
    // The hash is made from the stored key and not from ID_A03, since the header query that
    // delivers ID_A03 takes this hash as a parameter.
    return HashCSRT(codigo, dados.chaveGravada);
}

// Runs a query of its own first, because the header query needs to be told which CST groups the
// note has.
data::Params ParametrosCabecalho(double idNota, const DadosNota& dados, const QString& modelo,
                                 const QString& ambiente, const QString& impressora, int reforma)
{
    data::Params params = ParametroNota(idNota);
    const std::vector<QVariant> cst = BancoNFe().SelectRow(consultas::kExisteCST, ParametroNota(idNota));
    // at() throws when the query gives no row or too few columns, so the header is never asked for
    // with made-up flags.
    params.CreateParam(data::ftFloat, QStringLiteral("existeCST900")).SetAsFloat(cst.at(0).toDouble());
    params.CreateParam(data::ftFloat, QStringLiteral("existeCSTMonofasica")).SetAsFloat(cst.at(1).toDouble());
    params.CreateParam(data::ftFloat, QStringLiteral("NAO_ENVIA_TRANSP")).SetAsFloat(dados.naoEnviaTransporte);
    params.CreateParam(data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(dados.codigoEmpresa);
    params.CreateParam(data::ftString, QStringLiteral("MODELO_DOC")).SetAsString(modelo);
    params.CreateParam(data::ftString, QStringLiteral("AMBIENTE")).SetAsString(ambiente);
    params.CreateParam(data::ftInteger, QStringLiteral("REFORMA_TRIBUTARIA_ATIVA")).SetAsInteger(reforma);
    const QString hash = HashCSRTNota(dados);
    // Without a hash the parameter is bound as null, not as an empty text; the printer below
    // follows the same rule.
    params.CreateParam(data::ftString, QStringLiteral("hashCSRT")).SetValue(hash.isEmpty() ? QVariant() : QVariant(hash));
    const QString impressoraUsuario = impressora.trimmed();
    params.CreateParam(data::ftString, QStringLiteral("impressora_edoc"))
        .SetValue(impressoraUsuario.isEmpty() ? QVariant() : QVariant(impressoraUsuario));
    return params;
}

// A company still on layout 2.00 reads the referenced documents under the
// identification group's own ids; every later layout has the BA group.
const QHash<QString, QString>& IdsReferenciaLeiaute2()
{
    // Built once on first use and only read afterwards. Each key is a BA group id and each value
    // its counterpart in the B group.
    static const QHash<QString, QString> ids{
        {QStringLiteral("refNFe_BA02"), QStringLiteral("refNFe_B13")},
        {QStringLiteral("cUF_BA04"), QStringLiteral("cUF_B15")},
        {QStringLiteral("AAMM_BA05"), QStringLiteral("AAMM_B16")},
        {QStringLiteral("CNPJ_BA06"), QStringLiteral("CNPJ_B17")},
        {QStringLiteral("mod_BA07"), QStringLiteral("mod_B18")},
        {QStringLiteral("serie_BA08"), QStringLiteral("serie_B19")},
        {QStringLiteral("nNF_BA09"), QStringLiteral("nNF_B20")},
        {QStringLiteral("cUF_BA11"), QStringLiteral("cUF_B20b")},
        {QStringLiteral("AAMM_BA12"), QStringLiteral("AAMM_B20c")},
        {QStringLiteral("CNPJ_BA13"), QStringLiteral("CNPJ_B20d")},
        {QStringLiteral("CPF_BA14"), QStringLiteral("CPF_B20e")},
        {QStringLiteral("IE_BA15"), QStringLiteral("IE_B20f")},
        {QStringLiteral("mod_BA16"), QStringLiteral("mod_B20f")},
        {QStringLiteral("serie_BA17"), QStringLiteral("serie_B20g")},
        {QStringLiteral("nNF_BA18"), QStringLiteral("nNF_B20h")},
        {QStringLiteral("refCTe_BA19"), QStringLiteral("refCTe_B20i")},
        {QStringLiteral("mod_BA21"), QStringLiteral("mod_B20k")},
        {QStringLiteral("nECF_BA22"), QStringLiteral("nECF_B20l")},
        {QStringLiteral("nCOO_BA23"), QStringLiteral("nCOO_B20m")},
    };
    return ids;
}

}  // namespace

// The row is taken by value, so the caller's copy keeps its BA names. With version "2.00",
// refNFe_BA02 becomes refNFe_B13 with its value and position unchanged; with "4.00" or an empty
// version the row returns as it came.
tx2::LinhaTX2 ReferenciaNoLeiaute(tx2::LinhaTX2 linha, const QString& versaoXml)
{
    if (!versaoXml.trimmed().startsWith(u'2'))
        return linha;
    // The table is walked entry by entry because the comparison ignores case, which a direct hash
    // lookup would not. Columns without an entry keep their name.
    for (auto& [coluna, valor] : linha)
        for (auto id = IdsReferenciaLeiaute2().cbegin(); id != IdsReferenciaLeiaute2().cend(); ++id)
            if (coluna.compare(id.key(), Qt::CaseInsensitive) == 0) {
                coluna = id.value();
                break;
            }
    return linha;
}

namespace {

// The documents the note refers to, each one Nref part. The component path
// lists each key it wrote, so a key a later query finds again is skipped.
void IncluirReferencias(QStringList& linhas, double idNota, bool registraChaves, const QString& versaoXml)
{
    // Each query runs only when the loop reaches it, after the earlier ones have registered their
    // keys, so their order matters. The rows of one query are read whole before its first key is
    // registered, so the list acts only on later queries.
    for (const consultas::ConsultaReferencia& consulta : consultas::Referencias())
        for (const tx2::LinhaTX2& linha : Linhas(consulta.sql, ParametroNota(idNota))) {
            // Read from the untouched row: after the renaming for layout 2 the column would no
            // longer be called refNFe_BA02.
            const QString chave = Campo(linha, u"refNFe_BA02");
            if (registraChaves && consulta.registraChave && !chave.isEmpty())
                core::InsereClausulaIn(kChaveReferencias, chave);
            EscreveParte(linhas, QStringLiteral("Nref"), ReferenciaNoLeiaute(linha, versaoXml));
        }
}

// The key-33 list holds what the note already refers to (an item's
// referenced document among them) until its references are written.
class ListaReferencias {
public:
    // Construction clears nothing, since the items may already have put keys in the list that the
    // reference queries must see.
    ListaReferencias() = default;
    ~ListaReferencias()
    {
        // A destructor is noexcept by default, so an exception leaving it would end the program.
        try {
            core::LimpaClausulaIn(kChaveReferencias);
        } catch (const std::exception&) {
            // A lost connection leaves nothing to clean.
        }
    }
    // Copying is barred because the copy's destructor would empty the list while the original is
    // still in use.
    ListaReferencias(const ListaReferencias&) = delete;
    ListaReferencias& operator=(const ListaReferencias&) = delete;
};

// The invoice comes first and only its first row is used. Without an invoice the instalments are
// not even queried.
void IncluirCobranca(QStringList& linhas, double idNota)
{
    const std::vector<tx2::LinhaTX2> fatura = Linhas(consultas::kFatura, ParametroNota(idNota));
    if (fatura.empty())
        return;
    EscreveCobranca(linhas, fatura.front());
    for (const tx2::LinhaTX2& duplicata : Linhas(consultas::kDuplicatas, ParametroNota(idNota)))
        EscreveCobranca(linhas, duplicata);
}

// Writes the fields straight into the open note with no part around them, so just the first row is
// used and a query without rows adds nothing.
void IncluirPrimeiraLinha(QStringList& linhas, const QString& sql, double idNota)
{
    const std::vector<tx2::LinhaTX2> resultado = Linhas(sql, ParametroNota(idNota));
    if (!resultado.empty())
        tx2::EscreveCampos(linhas, resultado.front());
}

// Gives each row its own part, for groups that may repeat.
void IncluirPartes(QStringList& linhas, const QString& parte, const QString& sql, double idNota)
{
    for (const tx2::LinhaTX2& linha : Linhas(sql, ParametroNota(idNota)))
        EscreveParte(linhas, parte, linha);
}

// The text stays with the note for the support's eyes; the send does not
// depend on it.
void GravarTX2NFe(const TNFe& nota)
{
    try {
        data::Params params = ParametroNota(nota.id_nota);
        params.CreateParam(data::ftMemo, QStringLiteral("TX2")).SetAsMemo(tx2::Texto(*nota.NFe));
        BancoNFe().ExecSQL(
            QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET ARQUIVO_TX2 = :TX2 WHERE ID_NOTA_FISCAL = :ID_NOTA"),
            params);
    } catch (const std::exception&) {
    }
}

EscritorEmailTX2NFe& EmailComponente()
{
    // A function-local static exists from its first use, so a writer can be registered even during
    // program start-up. Reads and assignments share no lock, so set the writer before builds run.
    static EscritorEmailTX2NFe escritor;
    return escritor;
}

} // namespace

// "Homologação" gives "H" and a label of spaces gives "P". A single letter comes back as itself,
// so the function can be applied twice without harm.
QString LetraAmbiente(const QString& ambiente)
{
    const QString texto = ambiente.trimmed();
    return texto.isEmpty() ? QStringLiteral("P") : texto.left(1).toUpper();
}

void IncluirEmailsNFe(QStringList& linhas, double idNota)
{
    QStringList destinatario, transportadora;
    QString numero;
    // Columns are the address, the kind and the note number. Only an exact "D" counts as the
    // recipient; any other kind goes to the carrier's list.
    for (const std::vector<QVariant>& linha : BancoNFe().SelectRows(consultas::kEmails, ParametroNota(idNota))) {
        const QString email = linha[0].toString().trimmed();
        // Taken before the address is tested, so a row with a blank address still supplies the
        // number for the subject.
        numero = tx2::ValorTexto(linha[2]).toString();
        if (!email.isEmpty())
            (linha[1].toString() == u"D" ? destinatario : transportadora) << email;
    }
    if (destinatario.isEmpty() && transportadora.isEmpty())
        return;
    // The copy line appears only when both lists have entries. With a single list, whichever it
    // is, its addresses are joined by commas in EmailDestinatario.
    if (!destinatario.isEmpty() && !transportadora.isEmpty())
        linhas << QStringLiteral("EmailDestinatario=") + destinatario.join(u',')
               << QStringLiteral("EmailCCo=") + transportadora.join(u',');
    else
        linhas << QStringLiteral("EmailDestinatario=") + (destinatario.isEmpty() ? transportadora : destinatario).join(u',');
    linhas << QStringLiteral("Assunto=NOTA FISCAL ELETRÔNICA : ") + numero
           << QStringLiteral("Texto=Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica ")
           << QStringLiteral("AnexaPDF=1");
}

// Replaces the previous writer; passing an empty function removes it, and MontarTX2NFe then adds
// no e-mail lines on the component path.
void DefineEmailTX2NFeComponente(EscritorEmailTX2NFe escritor)
{
    EmailComponente() = std::move(escritor);
}

void MontarTX2NFe(TNFe& nota, const OpcoesTX2NFe& opcoes, ui::RoadLog& log)
{
    const double idNota = nota.id_nota;
    const bool componente = opcoes.caminho == CaminhoEmissao::Componente;
    const DadosNota dados = LeDadosNota(idNota);
    // Refused here, before any text is started or nota is changed.
    if (dados.versaoXml.startsWith(u'3'))
        throw std::runtime_error("Atenção! Layout 3.10 da NF-e não é mais aceito pela SEFAZ.");
    const QString modelo = ModeloDocumentoNota(idNota);
    const QString ambiente = LetraAmbiente(opcoes.ambiente);
    // On the server path this is always 0, so only the component path can write the delivery
    // place.
    const int reforma = componente ? ReformaTributariaAtiva(dados.emissao) : 0;

    // A fresh list keeps a rebuild from appending to older text. If a later step throws, the list
    // stays in nota partly filled, so the text is complete only when this function returns.
    nota.NFe = std::make_shared<QStringList>();
    QStringList& linhas = *nota.NFe;
    linhas << tx2::kIncluir;

    std::vector<tx2::LinhaTX2> cabecalho =
        Linhas(consultas::kTagsNFe, ParametrosCabecalho(idNota, dados, modelo, ambiente, opcoes.impressora, reforma));
    // The stored emission and contingency times are the server's clock:
    // SEFAZ reads them as the issuing state's clock shows that instant.
    if (!cabecalho.empty())
        for (auto& [coluna, valor] : cabecalho.front())
            if ((coluna == u"dhEmi_B09" || coluna == u"dhCont_B28") && !valor.isNull())
                valor = DataHoraSefazNoFuso(valor.toString());
    // ID_A03 holds the prefix "NFe" followed by the 44 digits of the key, so the key starts at
    // index 3. A value with nothing after the prefix gives an empty key and stops the build below.
    nota.chave_acesso = cabecalho.empty() ? QString() : Campo(cabecalho.front(), u"ID_A03").mid(3, 44);
    if (nota.chave_acesso.trimmed().isEmpty())
        throw std::runtime_error("Atenção! A Chave de acesso não foi gerada corretamente!");

    // front() is valid here because an empty header gives an empty key, which has already thrown.
    const tx2::LinhaTX2& linha = cabecalho.front();
    // Both checks need header fields, so they follow the query, but they come before any header
    // field is written.
    ValidarCategoriaEntrada(Campo(linha, u"tpNF_B11").toInt(), idNota, log);
    ValidarSeriePessoaFisica(dados.pessoaFisica, Campo(linha, u"serie_B07"));
    tx2::EscreveCampos(linhas, linha);
    // The delivery place goes on the note under the consumption-tax reform.
    if (reforma == 1)
        IncluirPrimeiraLinha(linhas, consultas::kEntrega, idNota);
    // The server path writes its references here. The component path waits until the items are
    // done, so that the keys they registered are known.
    if (componente) {
        IncluirPrimeiraLinha(linhas, consultas::kTagsGTA, idNota);
    } else {
        IncluirReferencias(linhas, idNota, false, dados.versaoXml);
    }
    IncluirCobranca(linhas, idNota);
    IncluirPrimeiraLinha(linhas, consultas::kExportacao, idNota);
    if (componente)
        IncluirPartes(linhas, QStringLiteral("OBSCONT"), consultas::kObsCont, idNota);
    else
        IncluirPrimeiraLinha(linhas, consultas::kObsCont, idNota);
    IncluirPartes(linhas, QStringLiteral("AUTXML"), consultas::kAutorizaXML, idNota);

    ParametrosItensNFe itens;
    itens.idNota = idNota;
    itens.codigoEmpresa = dados.codigoEmpresa;
    itens.modeloDocumento = modelo;
    // The items receive the environment's letter, whereas the payments further down receive the
    // full label.
    itens.letraAmbiente = ambiente;
    itens.reformaTributariaAtiva = reforma;
    itens.caminho = opcoes.caminho;
    IncluirItensNFe(linhas, itens);

    if (componente) {
        // Must live around the reference queries: the keys stay listed while they run and are
        // cleared when the block ends, even if one of them throws.
        const ListaReferencias lista;
        IncluirReferencias(linhas, idNota, true, dados.versaoXml);
    }

    // vigenciaNotaTecnica stays unset, so the payment step uses DataVigenciaNotaTecnica for its
    // dates.
    ParametrosPagamentoNFe pagamento;
    pagamento.idNota = idNota;
    pagamento.codigoEmpresa = dados.codigoEmpresa;
    pagamento.modeloDocumento = modelo;
    pagamento.ambiente = opcoes.ambiente;
    pagamento.caminho = opcoes.caminho;
    // Needs the header already in the list, as it may take the indIntermed_B25c line out again.
    // When it throws LoteInterrompido, the closing line is not written and the text is not stored.
    GerarPagamentosTX2NFe(linhas, pagamento, log);

    if (!componente)
        IncluirEmailsNFe(linhas, idNota);
    else if (EmailComponente())
        EmailComponente()(linhas, idNota);
    // The closing line goes in before the text is stored, so the saved copy matches what is sent.
    linhas << tx2::kSalvar;
    GravarTX2NFe(nota);
}

// Each call asks the sequence for another number, so take it once per lot and pass that value to
// CabecalhoLoteNFe.
double NumeroLoteNFe()
{
    return core::ProximoSequencial(QStringLiteral("VORNA_NFE.SQ_NUMERO_LOTE"));
}

QStringList CabecalhoLoteNFe(double numeroLote)
{
    return {tx2::LinhaNumeroLote(numeroLote), tx2::kFormato};
}

QString ModeloDocumentoNota(double idNota)
{
    const std::vector<QVariant> linha = BancoNFe().SelectRow(
        QStringLiteral("SELECT M.CODIGO FROM VORNA_NFE.NOTA_FISCAL N LEFT JOIN VORNA_FIS.MODELO_DOCUMENTO_EFD M "
                       "ON M.ID_MODELO_DOCUMENTO_EFD = N.ID_MODELO_DOCUMENTO_EFD WHERE N.ID_NOTA_FISCAL = :ID_NOTA"),
        ParametroNota(idNota));
    // The left join keeps the note's row when it has no model, so a missing note, a missing model
    // and a blank code all end as "55".
    const QString codigo = linha.empty() ? QString() : linha.front().toString().trimmed();
    return codigo.isEmpty() ? QStringLiteral("55") : codigo;
}

double TipoDocumentoNota(double idNota)
{
    const std::vector<QVariant> linha = BancoNFe().SelectRow(
        QStringLiteral("SELECT TIPO_DOCUMENTO FROM VORNA_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :ID_NOTA"),
        ParametroNota(idNota));
    // A note that does not exist and a NULL type both give 0, the same value as an entry note.
    return linha.empty() ? 0 : linha.front().toDouble();
}

// The version is bound as a number, so 1.10 and 1.1 are the same version. The environment may be a
// label or a letter, and an empty model counts as "55".
QDateTime DataVigenciaNotaTecnica(const QString& codigo, const QString& modelo, const QString& ambiente,
                                  double versao, double codigoEmpresa)
{
    data::Params params;
    params.CreateParam(data::ftString, QStringLiteral("CODIGO")).SetAsString(codigo);
    params.CreateParam(data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(codigoEmpresa);
    params.CreateParam(data::ftString, QStringLiteral("MODELO")).SetAsString(modelo.isEmpty() ? QStringLiteral("55") : modelo);
    params.CreateParam(data::ftFloat, QStringLiteral("VERSAO")).SetAsFloat(versao);
    params.CreateParam(data::ftString, QStringLiteral("AMBIENTE")).SetAsString(LetraAmbiente(ambiente));
    const std::vector<QVariant> linha = BancoNFe().SelectRow(
        QStringLiteral("SELECT VORNA_PDV.DATAVIGENCIANOTATECNICA(:CODIGO, :EMPRESA, :MODELO, :VERSAO, :AMBIENTE) "
                       "FROM DUAL"),
        params);
    // No row or a NULL date gives an invalid QDateTime, so callers must test isValid before
    // comparing it.
    return linha.empty() ? QDateTime() : linha.front().toDateTime();
}

} // namespace ne::edoc::nfe
