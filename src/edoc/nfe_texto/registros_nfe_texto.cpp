#include "edoc/nfe_texto/registros_nfe_texto.h"

#include "core/string_utils.h"


#include <initializer_list>

namespace ne::edoc::nfe_texto {
namespace {

const QChar kFimDeRegistro = QChar(13);

class EscritorRegistros {
public:
    explicit EscritorRegistros(QString& texto) : texto_(texto) {}

    // The tag, then each named column of `linha` followed by "|".
    void Registro(const QString& tag, const LinhaNFe& linha, std::initializer_list<const char*> campos)
    {
        texto_ += tag;
        texto_ += u'|';
        for (const char* campo : campos)
            Campo(linha.value(QString::fromLatin1(campo)));
        texto_ += kFimDeRegistro;
    }

    void Campo(const QString& valor)
    {
        texto_ += CampoSeguro(valor);
        texto_ += u'|';
    }

    void Inicio(const QString& tag)
    {
        texto_ += tag;
        texto_ += u'|';
    }

    void Fim() { texto_ += kFimDeRegistro; }

private:
    QString& texto_;
};

// The ICMS group of an item by its situation: 40, 41 and 50 are read as
// numbers, the others compared as written.
bool EscreveIcms(EscritorRegistros& escritor, const LinhaNFe& item)
{
    const QString cst = item.value(QStringLiteral("CST")).trimmed();
    const QString tag = QStringLiteral("N") + item.value(QStringLiteral("TAG_N")).trimmed();
    bool numero = false;
    const int cstNumerico = cst.toInt(&numero);
    if (cst == u"00")
        escritor.Registro(tag, item, {"ORIG", "CST", "MODBC", "VBC", "PICMS", "VICMS"});
    else if (cst == u"10")
        escritor.Registro(tag, item, {"ORIG", "CST", "MODBC", "VBC", "PICMS", "VICMS", "MODBCST", "PMVAST",
                                      "PREDBCST", "VBCST", "PICMSST", "VICMSST"});
    else if (cst == u"20" || cst == u"51")
        escritor.Registro(tag, item, {"ORIG", "CST", "MODBC", "PREDBC", "VBC", "PICMS", "VICMS"});
    else if (cst == u"30")
        escritor.Registro(tag, item,
                          {"ORIG", "CST", "MODBCST", "PMVAST", "PREDBCST", "VBCST", "PICMSST", "VICMSST"});
    else if (numero && (cstNumerico == 40 || cstNumerico == 41 || cstNumerico == 50))
        escritor.Registro(tag, item, {"ORIG", "CST"});
    else if (cst == u"60")
        escritor.Registro(tag, item, {"ORIG", "CST", "VBCST", "VICMSST"});
    else if (cst == u"70" || cst == u"90")
        escritor.Registro(tag, item, {"ORIG", "CST", "MODBC", "PREDBC", "VBC", "PICMS", "VICMS", "MODBCST",
                                      "PMVAST", "PREDBCST", "VBCST", "PICMSST", "VICMSST"});
    else
        return false;
    return true;
}

// The PIS (tag "Q") or COFINS (tag "S") group; the same situations, each
// tax with its own columns.
struct ColunasContribuicao {
    const char* letra;
    const char* tag;
    const char* cst;
    const char* base;
    const char* aliquota;
    const char* valor;
    const char* quantidade;
    const char* valorPorQuantidade;
};

const ColunasContribuicao kPis{"Q", "TAG_Q", "CST_PIS", "VBC_PIS", "PPIS", "VPIS", "QBCPROD", "VALIQPROD"};
const ColunasContribuicao kCofins{"S",          "TAG_S",      "CST_CONFINS",       "VBC_COFINS",
                                  "PCOFINS",    "VCOFINS",    "QBCPROD_COFINS",    "VALIQPROD_COFINS"};

QString Coluna(const LinhaNFe& item, const char* nome)
{
    return item.value(QString::fromLatin1(nome));
}

bool EscreveContribuicao(EscritorRegistros& escritor, const LinhaNFe& item, const ColunasContribuicao& c)
{
    bool numero = false;
    const int cst = Coluna(item, c.cst).trimmed().toInt(&numero);
    if (!numero)
        return false;
    const QString letra = QString::fromLatin1(c.letra);
    const QString tag = letra + Coluna(item, c.tag).trimmed();
    escritor.Inicio(tag);
    escritor.Campo(Coluna(item, c.cst));
    switch (cst) {
    case 1:
    case 2:
        escritor.Campo(Coluna(item, c.base));
        escritor.Campo(Coluna(item, c.aliquota));
        escritor.Campo(Coluna(item, c.valor));
        break;
    case 3:
        escritor.Campo(Coluna(item, c.quantidade));
        escritor.Campo(Coluna(item, c.valorPorQuantidade));
        escritor.Campo(Coluna(item, c.valor));
        break;
    case 4:
    case 6:
    case 7:
    case 8:
    case 9:
        break;
    case 99:
        escritor.Campo(Coluna(item, c.valor));
        escritor.Fim();
        escritor.Inicio(letra + QStringLiteral("07"));
        escritor.Campo(Coluna(item, c.base));
        escritor.Campo(Coluna(item, c.aliquota));
        break;
    default:
        return false;
    }
    escritor.Fim();
    return true;
}

bool IpiTributado(const QString& cst)
{
    return cst == u"00" || cst == u"49" || cst == u"50" || cst == u"99";
}

void EscreveIpi(EscritorRegistros& escritor, const LinhaNFe& item)
{
    if (item.value(QStringLiteral("CRIA_TAG_O")).trimmed() != u"SIM")
        return;
    escritor.Registro(QStringLiteral("O"), item, {"CLENQ", "CNPJPROD", "CSELO", "QSELO", "CENQ"});
    const QString cst = item.value(QStringLiteral("CST_IPI")).trimmed();
    const QString tag = QStringLiteral("O") + item.value(QStringLiteral("TAG_O07_O08")).trimmed();
    if (IpiTributado(cst)) {
        escritor.Registro(tag, item, {"CST_IPI", "VIPI"});
        escritor.Registro(QStringLiteral("O10"), item, {"VBCIPI", "PIPI"});
    } else {
        escritor.Registro(tag, item, {"CST_IPI"});
    }
}

QString Recusa(const LinhaNFe& item, const QString& imposto, const char* colunaCst)
{
    return QStringLiteral("item %1: situação tributária de %2 \"%3\" sem registro no leiaute da NF-e")
        .arg(item.value(QStringLiteral("NITEM")).trimmed(), imposto, Coluna(item, colunaCst).trimmed());
}

} // namespace

LinhaNFe LinhaDeColunas(const std::vector<QString>& nomes, const std::vector<QString>& valores)
{
    LinhaNFe linha;
    for (size_t i = 0; i < nomes.size() && i < valores.size(); ++i)
        linha.insert(nomes[i].toUpper(), valores[i]);
    return linha;
}

QString CampoSeguro(const QString& valor)
{
    if (valor.isEmpty())
        return QStringLiteral(" ");
    QString campo = valor;
    for (QChar& c : campo)
        if (c == u'|' || c == u'\r' || c == u'\n')
            c = u' ';
    return campo;
}

QString LinhaAbertura(int quantidade)
{
    return QStringLiteral("NOTA FISCAL|") + QString::number(quantidade) + u'|' + kFimDeRegistro;
}

namespace {

// The note's identification (A, B) and the documents it refers to.
void EscreveIdentificacao(EscritorRegistros& escritor, const NotaNFeTexto& nota)
{
    const LinhaNFe& c = nota.cabecalho;
    escritor.Registro(QStringLiteral("A"), c, {"VERSAO", "ID"});
    escritor.Inicio(QStringLiteral("B"));
    for (const char* campo : {"CUF", "CNF", "NATOP", "INDPAG", "MOD", "SERIE"})
        escritor.Campo(Coluna(c, campo));
    escritor.Campo(nota.numeroNota);
    for (const char* campo : {"DEMI", "DSAIENT", "TPNF", "CMUNFG", "TPIMP", "TPEMIS", "CDV", "TPAMB", "FINNFE",
                              "PROCEMI", "VERPROC"})
        escritor.Campo(Coluna(c, campo));
    escritor.Fim();
    for (const LinhaNFe& referenciada : nota.referenciadas) {
        if (referenciada.value(QStringLiteral("REFNFE")).trimmed().isEmpty())
            escritor.Registro(QStringLiteral("B14"), referenciada, {"CUF", "AAMM", "CNPJ", "MOD", "SERIE", "NNF"});
        else
            escritor.Registro(QStringLiteral("B13"), referenciada, {"REFNFE"});
    }
}

// The issuer (C), the recipient (E) and a sale's delivery place (G).
void EscrevePartes(EscritorRegistros& escritor, const NotaNFeTexto& nota)
{
    const LinhaNFe& c = nota.cabecalho;
    escritor.Registro(QStringLiteral("C"), c, {"XNOME", "XFANT", "IE", "IEST", "IM", "CNAE"});
    escritor.Registro(QStringLiteral("C02"), c, {"CNPJ"});
    escritor.Registro(QStringLiteral("C05"), c,
                      {"XLGR", "NRO", "XCPL", "XBAIRRO", "CMUN", "XMUN", "UF", "CEP", "CPAIS", "XPAIS", "FONE"});
    escritor.Registro(QStringLiteral("E"), c, {"XNOMEDEST", "IEDEST", "ISUF"});
    escritor.Registro(QStringLiteral("E") + c.value(QStringLiteral("TAG_E02_03")).trimmed(), c, {"CNPJDEST"});
    escritor.Registro(QStringLiteral("E05"), c,
                      {"XLGRDEST", "NRODEST", "XCPLDEST", "XBAIRRODEST", "CMUNDEST", "XMUNDEST", "UFDEST",
                       "CEPDEST", "CPAISDEST", "XPAISDEST", "FONEDEST"});
    if (nota.venda && !c.value(QStringLiteral("SEQUENCIAL_LOCAL_ENTREGA")).trimmed().isEmpty())
        escritor.Registro(QStringLiteral("G"), c,
                          {"CNPJENTR", "XLGRENTR", "NROENTR", "XCPLENTR", "XBAIRROENTR", "CMUNENTR", "XMUNENTR",
                           "UFENTR"});
}

// Each item with its taxes (H to S); the reason of the first item whose
// ICMS, PIS or COFINS situation has no group, empty when all were written.
QString EscreveItens(EscritorRegistros& escritor, const NotaNFeTexto& nota)
{
    for (const LinhaNFe& item : nota.itens) {
        escritor.Registro(QStringLiteral("H"), item, {"NITEM", "INFADPROD"});
        escritor.Registro(QStringLiteral("I"), item,
                          {"CPROD", "CEAN", "XPROD", "NCM", "EX_TIPI", "GENERO", "CFOP", "UCOM", "QCOM", "VUNCOM",
                           "VPROD", "CEANTRIB", "UTRIB", "QTRIB", "VUNTRIB", "VFRETE", "VSEG", "VDESC"});
        escritor.Registro(QStringLiteral("M"), item, {});
        escritor.Registro(QStringLiteral("N"), item, {});
        if (!EscreveIcms(escritor, item))
            return Recusa(item, QStringLiteral("ICMS"), "CST");
        EscreveIpi(escritor, item);
        escritor.Registro(QStringLiteral("Q"), item, {});
        if (!EscreveContribuicao(escritor, item, kPis))
            return Recusa(item, QStringLiteral("PIS"), kPis.cst);
        if (item.value(QStringLiteral("CST_PIS")).trimmed().toInt() != 7) {
            escritor.Registro(QStringLiteral("R"), item, {"VPIS"});
            escritor.Registro(QStringLiteral("R02"), item, {"VBC_PIS", "PPIS"});
        }
        escritor.Registro(QStringLiteral("S"), item, {});
        if (!EscreveContribuicao(escritor, item, kCofins))
            return Recusa(item, QStringLiteral("COFINS"), kCofins.cst);
    }
    return {};
}

// The carrier (X), its vehicle and volumes, and a sale's seal.
void EscreveTransporte(EscritorRegistros& escritor, QString& texto, const NotaNFeTexto& nota)
{
    const LinhaNFe& c = nota.cabecalho;
    escritor.Registro(QStringLiteral("X"), c, {"MODFRETE"});
    LinhaNFe transportador = c;
    if (transportador.value(QStringLiteral("IE_TRANS")) == u"ISENTO")
        transportador.insert(QStringLiteral("IE_TRANS"), QStringLiteral(" "));
    escritor.Registro(QStringLiteral("X03"), transportador,
                      {"XNOME_TRANS", "IE_TRANS", "XENDER_TRANS", "UF_TRANS", "XMUN_TRANS"});
    // The column carries the tag of the carrier's register (X04 with a
    // CNPJ, X05 with a CPF) and its one field.
    QString documento = c.value(QStringLiteral("CPF_CNPJ_TRANS"));
    documento.remove(u'\r');
    documento.remove(u'\n');
    texto += documento + u'|' + kFimDeRegistro;
    escritor.Registro(QStringLiteral("X18"), c, {"PLACA", "UF_PLACA", "RNTC"});
    escritor.Registro(QStringLiteral("X26"), c, {"QVOL", "ESP", "MARCA", "NVOL", "PESOL", "PESOB"});
    if (nota.venda)
        escritor.Registro(QStringLiteral("X33"), c, {"NLACRE"});
}

// The bill (Y) and its duplicates.
void EscreveCobranca(EscritorRegistros& escritor, const NotaNFeTexto& nota)
{
    escritor.Registro(QStringLiteral("Y"), nota.cabecalho, {});
    escritor.Registro(QStringLiteral("Y02"), nota.titulos.empty() ? LinhaNFe() : nota.titulos.front(),
                      {"NFAT", "VORIG", "VDESC", "VLIQ"});
    for (const LinhaNFe& titulo : nota.titulos)
        escritor.Registro(QStringLiteral("Y07"), titulo, {"NDUP", "DVENC", "VDUP"});
}

// The remarks for the tax office and the taxpayer (Z).
void EscreveInformacoesAdicionais(EscritorRegistros& escritor, const NotaNFeTexto& nota)
{
    const LinhaNFe& c = nota.cabecalho;
    escritor.Inicio(QStringLiteral("Z"));
    escritor.Campo(Coluna(c, "INFADFISCO"));
    // The extra remarks start a sentence of their own after the note's.
    QString observacoes = Coluna(c, "INFCPL");
    if (!nota.observacoesExtras.isEmpty() && !observacoes.trimmed().isEmpty() && !observacoes.endsWith(u' '))
        observacoes += u' ';
    escritor.Campo(observacoes + nota.observacoesExtras);
    escritor.Fim();
}

} // namespace

TextoNota MontaTextoNota(const NotaNFeTexto& nota)
{
    const LinhaNFe& c = nota.cabecalho;
    QString texto;
    EscritorRegistros escritor(texto);
    EscreveIdentificacao(escritor, nota);
    EscrevePartes(escritor, nota);
    const QString recusa = EscreveItens(escritor, nota);
    if (!recusa.isEmpty())
        return {{}, recusa};
    escritor.Registro(QStringLiteral("W"), c, {});
    escritor.Registro(QStringLiteral("W02"), c,
                      {"VBC_ICMS", "VICMS", "VBCST_ICMS", "VST", "VPROD", "VFRETE", "VSEG", "VDESC", "VII", "VIPI",
                       "VPIS", "VCOFINS", "VOUTRO", "VNF"});
    EscreveTransporte(escritor, texto, nota);
    if (nota.cobranca)
        EscreveCobranca(escritor, nota);
    EscreveInformacoesAdicionais(escritor, nota);
    return {core::RemoveAcentos(texto), {}};
}

QByteArray TextoWindows1252(const QString& texto)
{
    // The printable characters of 0x80 to 0x9F; the rest of the page is
    // Latin-1.
    static const char16_t kFaixa80[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    QByteArray bytes;
    bytes.reserve(texto.size());
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        char byte = '?';
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            byte = char(u);
        } else {
            for (int i = 0; i < 32; ++i)
                if (kFaixa80[i] != 0 && kFaixa80[i] == u)
                    byte = char(0x80 + i);
        }
        bytes += byte;
    }
    return bytes;
}

} // namespace ne::edoc::nfe_texto
