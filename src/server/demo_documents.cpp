#include "server/demo_documents.h"

#include "server/stand_in.h"

#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/net/client_certificate.h"
#include "platform/net/xml_signature.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <functional>

#include <vector>

namespace ne::server {

int DigitoChaveAcesso(QStringView primeiros43)
{
    int soma = 0, peso = 2;
    for (qsizetype i = primeiros43.size() - 1; i >= 0; --i) {
        soma += primeiros43[i].digitValue() * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

QString ChaveAcessoDemo(int codigoUF, const QDate& emissao, const QString& cnpjEmitente, int modelo, int serie,
                        qint64 numero, int tipoEmissao)
{
    QString cnpj;
    for (const QChar c : cnpjEmitente)
        if (c.isDigit())
            cnpj += c;
    const QString chave = QStringLiteral("%1%2%3%4%5%6%7%8")
                              .arg(codigoUF, 2, 10, QLatin1Char('0'))
                              .arg(emissao.toString(QStringLiteral("yyMM")))
                              .arg(cnpj.rightJustified(14, QLatin1Char('0')))
                              .arg(modelo, 2, 10, QLatin1Char('0'))
                              .arg(serie, 3, 10, QLatin1Char('0'))
                              .arg(numero, 9, 10, QLatin1Char('0'))
                              .arg(tipoEmissao)
                              .arg(CodigoNumericoChave(numero), 8, 10, QLatin1Char('0'));
    return chave + QString::number(DigitoChaveAcesso(chave));
}

qint64 CodigoNumericoChave(qint64 numero)
{
    // Scrambled from the number, so that the same document always gets the
    // same code, yet never the number itself: SEFAZ refuses a key whose
    // code repeats the document's number.
    const qint64 proprio = numero % 100000000;
    const qint64 codigo = (proprio * 48271 + 24691) % 100000000;
    return codigo == proprio ? (codigo + 1) % 100000000 : codigo;
}

QString ChaveNaFormaDeEmissao(const QString& chave, int forma)
{
    if (chave.size() != 44 || forma < 1 || forma > 9)
        return chave;
    for (const QChar c : chave)
        if (!c.isDigit())
            return chave;
    QString codigo = chave.mid(35, 8);
    if (codigo.toLongLong() == chave.mid(25, 9).toLongLong())
        codigo = QStringLiteral("%1").arg(CodigoNumericoChave(chave.mid(25, 9).toLongLong()), 8, 10, QLatin1Char('0'));
    const QString primeiras = chave.left(34) + QString::number(forma) + codigo;
    return primeiras + QString::number(DigitoChaveAcesso(primeiras));
}

// ------------------------------------------------------------ received NF-e

namespace {

// Amounts in cents, so that the totals are the sums of the items to the cent.
using Centavos = qint64;

QString Valor(Centavos c)
{
    return QStringLiteral("%1.%2").arg(c / 100).arg(c % 100, 2, 10, QLatin1Char('0'));
}

Centavos Percentual(Centavos base, int centesimosDePonto)
{
    // Rounded half up, as the issuers' systems do.
    return (base * centesimosDePonto + 5000) / 10000;
}

struct ItemDemo {
    const char* codigo;
    const char* descricao;
    const char* ncm;
    const char* unidade;
    int quantidade;
    Centavos unitario;
    Centavos desconto;
    int reducaoBaseIcms;  // hundredths of a percent; 0: taxed in full (CST 00)
    int aliquotaIpi;      // hundredths of a percent; 0: outside the IPI (CST 53)
};

struct NFeDemo {
    qint64 numero;
    int codigoUF;
    const char* cnpj;
    const char* nome;
    const char* ie;
    const char* municipio;
    const char* nomeMunicipio;
    const char* uf;
    const char* cep;
    const char* cfop;
    std::vector<ItemDemo> itens;
    std::vector<int> vencimentos;  // days after the issue of each equal instalment
};

// The documents Embalagens Sul (Curitiba) sent company 1 (Frigorífico Serra
// Azul, Chapecó), taxed as company 1's rules for purchases from Paraná say:
// 46001 with a discount, IPI, an ICMS base reduction and two instalments;
// 46002 of one item without them, one instalment.
const std::vector<NFeDemo>& NFesDemo()
{
    static const std::vector<NFeDemo> notas{
        {46001, 41, "23456789000195", "EMBALAGENS SUL LTDA", "9012345678", "4106902", "CURITIBA", "PR", "80010000",
         "6101",
         {{"CX6040", "CAIXA DE PAPELAO 60X40", "48191000", "UN", 8000, 130, 40000, 4167, 500},
          {"DET-ALC", "DETERGENTE ALCALINO CLORADO", "34022000", "L", 200, 850, 0, 0, 0}},
         {30, 60}},
        {46002, 41, "23456789000195", "EMBALAGENS SUL LTDA", "9012345678", "4106902", "CURITIBA", "PR", "80010000",
         "6101",
         {{"DET-ALC", "DETERGENTE ALCALINO CLORADO", "34022000", "L", 200, 850, 0, 0, 0}},
         {28}},
    };
    return notas;
}

QString Tag(const char* nome, const QString& valor)
{
    return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(nome), valor);
}

QString Tag(const char* nome, const char* valor)
{
    return Tag(nome, QString::fromUtf8(valor));
}

// The billing's dup elements: `total` in equal instalments due
// `vencimentos` days after `emissao`, the last taking the cents left over.
QString Duplicatas(Centavos total, const std::vector<int>& vencimentos, const QDate& emissao)
{
    QString duplicatas;
    Centavos parcelado = 0;
    for (std::size_t d = 0; d < vencimentos.size(); ++d) {
        const Centavos parcela = d + 1 == vencimentos.size() ? total - parcelado : total / Centavos(vencimentos.size());
        parcelado += parcela;
        duplicatas += Tag("dup", Tag("nDup", QStringLiteral("%1").arg(d + 1, 3, 10, QLatin1Char('0'))) +
                                     Tag("dVenc", emissao.addDays(vencimentos[d]).toString(Qt::ISODate)) +
                                     Tag("vDup", Valor(parcela)));
    }
    return duplicatas;
}

// The issue of the demo's received documents: the server's time of the load,
// to the second, so that the signers' certificates made just before were
// already valid then.
QDateTime EmissaoDemo(const QDateTime& agora)
{
    return QDateTime(agora.date(), QTime(agora.time().hour(), agora.time().minute(), agora.time().second()));
}

QString ArquivoAssinante(const QString& pasta, const QString& cnpj)
{
    return pasta + (cnpj.isEmpty() ? QStringLiteral("/sefaz.pfx") : QStringLiteral("/emitente-%1.pfx").arg(cnpj));
}

// The processed document inside `raiz` (nfeProc, cteProc): `documento` (the
// NFe or CTe element) signed on its `infDocumento` by the issuer `cnpj`, then
// the protocol `protocolo(digest)` makes (protNFe, protCTe, naming the
// signature's digest) signed by SEFAZ. Unsigned where the demo services'
// certificates are not in `pasta` (a database made without them).
QString Processado(const QString& raiz, const QString& ns, const QString& documento, const char* infDocumento,
                   const QString& cnpj, const QString& pasta,
                   const std::function<QString(const QString& digest)>& protocolo)
{
    const QString abertura = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><%1 xmlns=\"%2\" "
                                            "versao=\"4.00\">")
                                 .arg(raiz, ns);
    const QString fechamento = QStringLiteral("</%1>").arg(raiz);
    const QString emitente = ArquivoAssinante(pasta, cnpj), sefaz = ArquivoAssinante(pasta, {});
    if (pasta.isEmpty() || !QFileInfo::exists(emitente) || !QFileInfo::exists(sefaz))
        return abertura + documento + protocolo({}) + fechamento;
    const QByteArray assinado = ne::net::SignEnveloped(
        documento.toUtf8(), infDocumento, ne::net::ClientCertificate::Load(emitente, kSenhaCertificadoDemo));
    static const QRegularExpression digest(QStringLiteral("<DigestValue>([^<]+)</DigestValue>"));
    const QString digestValue = digest.match(QString::fromUtf8(assinado)).captured(1);
    const QByteArray protocoloAssinado = ne::net::SignEnveloped(
        protocolo(digestValue).toUtf8(), "infProt", ne::net::ClientCertificate::Load(sefaz, kSenhaCertificadoDemo));
    return abertura + QString::fromUtf8(assinado).trimmed() + QString::fromUtf8(protocoloAssinado).trimmed() +
           fechamento;
}

// The sums of a received note's items.
struct TotaisRecebida {
    Centavos vProd = 0, vDesc = 0, vBC = 0, vICMS = 0, vIPI = 0, vPIS = 0, vCOFINS = 0;
};

// Item `nItem` of a received note (its det element), taxed as its issuer
// taxes it, added to `t`.
QString ItemRecebido(const ItemDemo& i, const char* cfop, int nItem, TotaisRecebida& t)
{
    const Centavos total = i.quantidade * i.unitario;
    const Centavos liquido = total - i.desconto;
    const Centavos base = liquido - Percentual(liquido, i.reducaoBaseIcms);
    const Centavos icms = Percentual(base, 1200);
    const Centavos ipi = Percentual(liquido, i.aliquotaIpi);
    const Centavos pis = Percentual(liquido, 165);
    const Centavos cofins = Percentual(liquido, 760);
    t.vProd += total;
    t.vDesc += i.desconto;
    t.vBC += base;
    t.vICMS += icms;
    t.vIPI += ipi;
    t.vPIS += pis;
    t.vCOFINS += cofins;
    const QString quantidade = QStringLiteral("%1.0000").arg(i.quantidade);
    const QString unitario = Valor(i.unitario) + QStringLiteral("00");
    const QString prod =
        Tag("cProd", i.codigo) + Tag("cEAN", "SEM GTIN") + Tag("xProd", i.descricao) + Tag("NCM", i.ncm) +
        Tag("CFOP", cfop) + Tag("uCom", i.unidade) + Tag("qCom", quantidade) + Tag("vUnCom", unitario) +
        Tag("vProd", Valor(total)) + Tag("cEANTrib", "SEM GTIN") + Tag("uTrib", i.unidade) +
        Tag("qTrib", quantidade) + Tag("vUnTrib", unitario) +
        (i.desconto ? Tag("vDesc", Valor(i.desconto)) : QString()) + Tag("indTot", "1");
    const QString icmsGrupo =
        i.reducaoBaseIcms
            ? Tag("ICMS20", Tag("orig", "0") + Tag("CST", "20") + Tag("modBC", "3") +
                                Tag("pRedBC", Valor(i.reducaoBaseIcms)) + Tag("vBC", Valor(base)) +
                                Tag("pICMS", "12.00") + Tag("vICMS", Valor(icms)))
            : Tag("ICMS00", Tag("orig", "0") + Tag("CST", "00") + Tag("modBC", "3") + Tag("vBC", Valor(base)) +
                                Tag("pICMS", "12.00") + Tag("vICMS", Valor(icms)));
    const QString ipiGrupo =
        i.aliquotaIpi ? Tag("IPITrib", Tag("CST", "50") + Tag("vBC", Valor(liquido)) +
                                           Tag("pIPI", Valor(i.aliquotaIpi)) + Tag("vIPI", Valor(ipi)))
                      : Tag("IPINT", Tag("CST", "53"));
    const QString imposto =
        Tag("ICMS", icmsGrupo) + Tag("IPI", Tag("cEnq", "999") + ipiGrupo) +
        Tag("PIS", Tag("PISAliq", Tag("CST", "01") + Tag("vBC", Valor(liquido)) + Tag("pPIS", "1.6500") +
                                      Tag("vPIS", Valor(pis)))) +
        Tag("COFINS", Tag("COFINSAliq", Tag("CST", "01") + Tag("vBC", Valor(liquido)) +
                                            Tag("pCOFINS", "7.6000") + Tag("vCOFINS", Valor(cofins))));
    return QStringLiteral("<det nItem=\"%1\">").arg(nItem) + Tag("prod", prod) + Tag("imposto", imposto) +
           QStringLiteral("</det>");
}

QString EnderecoDemo(const char* lgr, const char* nro, const char* bairro, const char* cMun, const char* xMun,
                     const char* uf, const char* cep)
{
    return Tag("xLgr", lgr) + Tag("nro", nro) + Tag("xBairro", bairro) + Tag("cMun", cMun) + Tag("xMun", xMun) +
           Tag("UF", uf) + Tag("CEP", cep) + Tag("cPais", "1058") + Tag("xPais", "BRASIL");
}

// The ICMSTot of a received note.
QString TotalRecebida(const TotaisRecebida& t, Centavos vNF)
{
    return Tag("ICMSTot", Tag("vBC", Valor(t.vBC)) + Tag("vICMS", Valor(t.vICMS)) + Tag("vICMSDeson", "0.00") +
                              Tag("vFCP", "0.00") + Tag("vBCST", "0.00") + Tag("vST", "0.00") +
                              Tag("vFCPST", "0.00") + Tag("vFCPSTRet", "0.00") + Tag("vProd", Valor(t.vProd)) +
                              Tag("vFrete", "0.00") + Tag("vSeg", "0.00") + Tag("vDesc", Valor(t.vDesc)) +
                              Tag("vII", "0.00") + Tag("vIPI", Valor(t.vIPI)) + Tag("vIPIDevol", "0.00") +
                              Tag("vPIS", Valor(t.vPIS)) + Tag("vCOFINS", Valor(t.vCOFINS)) + Tag("vOutro", "0.00") +
                              Tag("vNF", Valor(vNF)));
}

// SEFAZ's protocol of an NF-e it authorised at `dhRecbto`, naming the
// digest of the issuer's signature when there is one.
QString ProtocoloNFeDemo(const QString& ns, const QString& chave, const QString& nProt, const QString& dhRecbto,
                         const QString& digest)
{
    return QStringLiteral("<protNFe xmlns=\"%1\" versao=\"4.00\"><infProt Id=\"ID%2\">").arg(ns, nProt) +
           Tag("tpAmb", "2") + Tag("verAplic", "DEMO") + Tag("chNFe", chave) + Tag("dhRecbto", dhRecbto) +
           Tag("nProt", nProt) + (digest.isEmpty() ? QString() : Tag("digVal", digest)) + Tag("cStat", "100") +
           Tag("xMotivo", "Autorizado o uso da NF-e") + QStringLiteral("</infProt></protNFe>");
}

QString NFeRecebida(const NFeDemo& n, const QDateTime& emissao, const QString& pasta)
{
    const QString chave =
        ChaveAcessoDemo(n.codigoUF, emissao.date(), QString::fromLatin1(n.cnpj), 55, 1, n.numero);
    const QString dh = emissao.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral("-03:00");
    TotaisRecebida t;
    QString itens;
    int nItem = 0;
    for (const ItemDemo& i : n.itens)
        itens += ItemRecebido(i, n.cfop, ++nItem, t);
    const Centavos vNF = t.vProd - t.vDesc + t.vIPI;
    const QString duplicatas = Duplicatas(vNF, n.vencimentos, emissao.date());
    const QString ide =
        Tag("cUF", QString::number(n.codigoUF)) + Tag("cNF", chave.mid(35, 8)) + Tag("natOp", "VENDA DE MERCADORIA") +
        Tag("mod", "55") + Tag("serie", "1") + Tag("nNF", QString::number(n.numero)) + Tag("dhEmi", dh) +
        Tag("dhSaiEnt", dh) + Tag("tpNF", "1") + Tag("idDest", "2") + Tag("cMunFG", n.municipio) +
        Tag("tpImp", "1") + Tag("tpEmis", "1") + Tag("cDV", chave.right(1)) + Tag("tpAmb", "2") +
        Tag("finNFe", "1") + Tag("indFinal", "0") + Tag("indPres", "9") + Tag("procEmi", "0") +
        Tag("verProc", "DEMO 1.0");
    const QString emitente = Tag("CNPJ", n.cnpj) + Tag("xNome", n.nome) +
                             Tag("enderEmit", EnderecoDemo("RUA DAS INDUSTRIAS", "100", "CENTRO", n.municipio,
                                                           n.nomeMunicipio, n.uf, n.cep)) +
                             Tag("IE", n.ie) + Tag("CRT", "3");
    const QString dest = Tag("CNPJ", "11222333000181") + Tag("xNome", "FRIGORIFICO SERRA AZUL LTDA") +
                         Tag("enderDest", EnderecoDemo("RODOVIA SC 480", "KM 5", "DISTRITO INDUSTRIAL", "4204202",
                                                       "CHAPECO", "SC", "89800000")) +
                         Tag("indIEDest", "1") + Tag("IE", "123456789");
    const QString cobr =
        Tag("fat", Tag("nFat", QString::number(n.numero)) + Tag("vOrig", Valor(vNF)) + Tag("vDesc", "0.00") +
                       Tag("vLiq", Valor(vNF))) +
        duplicatas;
    const QString infNFe =
        QStringLiteral("<infNFe versao=\"4.00\" Id=\"NFe%1\">").arg(chave) + Tag("ide", ide) + Tag("emit", emitente) +
        Tag("dest", dest) + itens + Tag("total", TotalRecebida(t, vNF)) + Tag("transp", Tag("modFrete", "0")) +
        Tag("cobr", cobr) + Tag("pag", Tag("detPag", Tag("tPag", "15") + Tag("vPag", Valor(vNF)))) +
        Tag("infAdic", Tag("infCpl", "DOCUMENTO DE DEMONSTRACAO - SEM VALOR FISCAL")) + QStringLiteral("</infNFe>");
    const QString ns = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
    const QString nProt = QStringLiteral("1412600%1").arg(n.numero, 8, 10, QLatin1Char('0'));
    return Processado(QStringLiteral("nfeProc"), ns, QStringLiteral("<NFe xmlns=\"%1\">%2</NFe>").arg(ns, infNFe),
                      "infNFe", QString::fromLatin1(n.cnpj), pasta,
                      [&](const QString& digest) { return ProtocoloNFeDemo(ns, chave, nProt, dh, digest); });
}

// The one item of a simple demo NF-e: the note's whole value, ICMS 12 %.
QString ItemSimples(const NFeSimplesDemo& n, Centavos valor, Centavos icms)
{
    const QString prod = Tag("cProd", "DEMO") + Tag("cEAN", "SEM GTIN") + Tag("xProd", n.produto) +
                         Tag("NCM", "02013000") + Tag("CFOP", n.cfop) + Tag("uCom", "UN") +
                         Tag("qCom", "1.0000") + Tag("vUnCom", Valor(valor) + QStringLiteral("00")) +
                         Tag("vProd", Valor(valor)) + Tag("cEANTrib", "SEM GTIN") + Tag("uTrib", "UN") +
                         Tag("qTrib", "1.0000") + Tag("vUnTrib", Valor(valor) + QStringLiteral("00")) +
                         Tag("indTot", "1");
    const QString imposto =
        Tag("ICMS", Tag("ICMS00", Tag("orig", "0") + Tag("CST", "00") + Tag("modBC", "3") + Tag("vBC", Valor(valor)) +
                                      Tag("pICMS", "12.00") + Tag("vICMS", Valor(icms)))) +
        Tag("PIS", Tag("PISNT", Tag("CST", "07"))) + Tag("COFINS", Tag("COFINSNT", Tag("CST", "07")));
    return QStringLiteral("<det nItem=\"1\">") + Tag("prod", prod) + Tag("imposto", imposto) + QStringLiteral("</det>");
}

// The ICMSTot of a simple demo NF-e.
QString TotalSimples(Centavos valor, Centavos icms)
{
    return Tag(
        "ICMSTot", Tag("vBC", Valor(valor)) + Tag("vICMS", Valor(icms)) + Tag("vICMSDeson", "0.00") +
                       Tag("vFCP", "0.00") + Tag("vBCST", "0.00") + Tag("vST", "0.00") + Tag("vFCPST", "0.00") +
                       Tag("vFCPSTRet", "0.00") + Tag("vProd", Valor(valor)) + Tag("vFrete", "0.00") +
                       Tag("vSeg", "0.00") + Tag("vDesc", "0.00") + Tag("vII", "0.00") + Tag("vIPI", "0.00") +
                       Tag("vIPIDevol", "0.00") + Tag("vPIS", "0.00") + Tag("vCOFINS", "0.00") +
                       Tag("vOutro", "0.00") + Tag("vNF", Valor(valor)));
}

} // namespace

QString NFeProcessadaDemo(const NFeSimplesDemo& n, const QString& pasta)
{
    const QString& chave = n.chave;
    const QString dh = n.emissao.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral("-03:00");
    const QString dhAutorizacao =
        n.autorizacao.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral("-03:00");
    const Centavos valor = n.valorCentavos;
    const Centavos icms = Percentual(valor, 1200);
    // Homologation: SEFAZ takes the recipient only under this name.
    const QString nomeDest = QStringLiteral("NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
    const QString documentoDest = n.documentoDest.size() == 11 ? Tag("CPF", n.documentoDest) : Tag("CNPJ", n.documentoDest);
    const QString ufEmitente = n.ufEmitente.isEmpty() ? QStringLiteral("SC") : n.ufEmitente;
    const QString ide =
        Tag("cUF", chave.left(2)) + Tag("cNF", chave.mid(35, 8)) + Tag("natOp", n.naturezaOperacao) +
        Tag("mod", "55") + Tag("serie", QString::number(chave.mid(22, 3).toInt())) +
        Tag("nNF", QString::number(chave.mid(25, 9).toLongLong())) + Tag("dhEmi", dh) + Tag("dhSaiEnt", dh) +
        Tag("tpNF", QString::number(n.tipoOperacao)) + Tag("idDest", "1") + Tag("cMunFG", n.municipioEmitente) + Tag("tpImp", "1") +
        Tag("tpEmis", chave.mid(34, 1)) + Tag("cDV", chave.right(1)) + Tag("tpAmb", "2") + Tag("finNFe", "1") +
        Tag("indFinal", "0") + Tag("indPres", "9") + Tag("procEmi", "0") + Tag("verProc", "DEMO 1.0") +
        (chave.mid(34, 1) == u"1" ? QString()
                                  : Tag("dhCont", dh) + Tag("xJust", "FALHA DE COMUNICACAO COM A SEFAZ AUTORIZADORA"));
    const auto endereco = [&](const QString& uf, const QString& cMun, const QString& xMun) {
        return Tag("xLgr", "RODOVIA SC 480") + Tag("nro", "KM 5") + Tag("xBairro", "DISTRITO INDUSTRIAL") +
               Tag("cMun", cMun) + Tag("xMun", xMun) + Tag("UF", uf) + Tag("CEP", "89800000") +
               Tag("cPais", "1058") + Tag("xPais", "BRASIL");
    };
    const QString emitente = Tag("CNPJ", chave.mid(6, 14)) + Tag("xNome", n.nomeEmitente) +
                             Tag("enderEmit", endereco(ufEmitente, n.municipioEmitente, n.nomeMunicipioEmitente)) +
                             Tag("IE", n.ieEmitente) + Tag("CRT", "3");
    const QString dest = documentoDest + Tag("xNome", nomeDest) +
                         Tag("enderDest", endereco(QStringLiteral("SC"), QStringLiteral("4204202"),
                                                   QStringLiteral("CHAPECO"))) +
                         Tag("indIEDest", "9");
    const QString infNFe = QStringLiteral("<infNFe versao=\"4.00\" Id=\"NFe%1\">").arg(chave) + Tag("ide", ide) +
                           Tag("emit", emitente) + Tag("dest", dest) + ItemSimples(n, valor, icms) +
                           Tag("total", TotalSimples(valor, icms)) + Tag("transp", Tag("modFrete", "9")) +
                           Tag("pag", Tag("detPag", Tag("tPag", "90") + Tag("vPag", "0.00"))) +
                           Tag("infAdic", Tag("infCpl", "DOCUMENTO DE DEMONSTRACAO - SEM VALOR FISCAL")) +
                           QStringLiteral("</infNFe>");
    const QString ns = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
    return Processado(QStringLiteral("nfeProc"), ns, QStringLiteral("<NFe xmlns=\"%1\">%2</NFe>").arg(ns, infNFe),
                      "infNFe", chave.mid(6, 14), pasta, [&](const QString& digest) {
                          return ProtocoloNFeDemo(ns, chave, n.protocolo, dhAutorizacao, digest);
                      });
}

namespace {

struct CTeDemo {
    qint64 numero;
    qint64 numeroNFe;  // the NF-e of Embalagens Sul whose goods it carried; 0: none given
    Centavos valor;
    Centavos valorCarga;
    const char* produto;
    const char* pesoBruto;
    std::vector<int> vencimentos;  // days after the issue of each equal instalment; none: no bill
};

// The carrier's (Transportes Rápido Oeste, Chapecó) freight of Embalagens
// Sul's NF-e from Curitiba, which company 1 receives and pays (toma 3), with
// ICMS at the interstate 12 %: 8846 of 46002 in the inbox, without a bill;
// 8845 through the multi CT-e integration, naming no NF-e (an import of a CT-e
// asks for the invoices it names to be entered and closed first), billed in
// one instalment to the carrier.
const std::vector<CTeDemo>& CTesDemo()
{
    static const std::vector<CTeDemo> conhecimentos{
        {8846, 46002, 18000, 170000, "DETERGENTE", "220.0000", {}},
        {8845, 0, 64000, 153000, "CAIXAS DE PAPELAO E FILME PLASTICO", "1150.0000", {15}},
    };
    return conhecimentos;
}

QString CTeRecebido(const CTeDemo& c, const QDateTime& emissao, const QString& pasta)
{
    const QString cnpj = QStringLiteral("55666777000181");
    const QString chave = ChaveAcessoDemo(42, emissao.date(), cnpj, 57, 1, c.numero);
    const QString dh = emissao.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral("-03:00");
    const auto endereco = [](const char* lgr, const char* cMun, const char* xMun, const char* cep, const char* uf) {
        return Tag("xLgr", lgr) + Tag("nro", "100") + Tag("xBairro", "CENTRO") + Tag("cMun", cMun) +
               Tag("xMun", xMun) + Tag("CEP", cep) + Tag("UF", uf);
    };
    const QString documentos =
        c.numeroNFe ? Tag("infDoc", Tag("infNFe", Tag("chave", ChaveAcessoDemo(41, emissao.date(),
                                                                             QStringLiteral("23456789000195"), 55,
                                                                             1, c.numeroNFe))))
                    : QString();
    const QString duplicatas = Duplicatas(c.valor, c.vencimentos, emissao.date());
    const QString cobranca =
        duplicatas.isEmpty()
            ? QString()
            : Tag("cobr", Tag("fat", Tag("nFat", QString::number(c.numero)) + Tag("vOrig", Valor(c.valor)) +
                                         Tag("vDesc", "0.00") + Tag("vLiq", Valor(c.valor))) +
                              duplicatas);
    const QString ide =
        Tag("cUF", "42") + Tag("cCT", chave.mid(35, 8)) + Tag("CFOP", "6353") +
        Tag("natOp", "PRESTACAO DE SERVICO DE TRANSPORTE") + Tag("mod", "57") + Tag("serie", "1") +
        Tag("nCT", QString::number(c.numero)) + Tag("dhEmi", dh) + Tag("tpImp", "1") + Tag("tpEmis", "1") +
        Tag("cDV", chave.right(1)) + Tag("tpAmb", "2") + Tag("tpCTe", "0") + Tag("procEmi", "0") +
        Tag("verProc", "DEMO 1.0") + Tag("cMunEnv", "4204202") + Tag("xMunEnv", "CHAPECO") + Tag("UFEnv", "SC") +
        Tag("modal", "01") + Tag("tpServ", "0") + Tag("cMunIni", "4106902") + Tag("xMunIni", "CURITIBA") +
        Tag("UFIni", "PR") + Tag("cMunFim", "4204202") + Tag("xMunFim", "CHAPECO") + Tag("UFFim", "SC") +
        Tag("retira", "1") + Tag("indIEToma", "1") + Tag("toma3", Tag("toma", "3"));
    const QString infCte =
        QStringLiteral("<infCte versao=\"4.00\" Id=\"CTe%1\">").arg(chave) + Tag("ide", ide) +
        Tag("emit", Tag("CNPJ", cnpj) + Tag("IE", "255666777") + Tag("xNome", "TRANSPORTES RAPIDO OESTE LTDA") +
                        Tag("enderEmit", endereco("RUA DO PORTO", "4204202", "CHAPECO", "89800000", "SC")) +
                        Tag("CRT", "3")) +
        Tag("rem", Tag("CNPJ", "23456789000195") + Tag("IE", "9012345678") + Tag("xNome", "EMBALAGENS SUL LTDA") +
                       Tag("enderReme", endereco("RUA DAS INDUSTRIAS", "4106902", "CURITIBA", "80010000", "PR"))) +
        Tag("dest", Tag("CNPJ", "11222333000181") + Tag("IE", "123456789") +
                        Tag("xNome", "FRIGORIFICO SERRA AZUL LTDA") +
                        Tag("enderDest", endereco("RODOVIA SC 480", "4204202", "CHAPECO", "89800000", "SC"))) +
        Tag("vPrest", Tag("vTPrest", Valor(c.valor)) + Tag("vRec", Valor(c.valor))) +
        Tag("imp", Tag("ICMS", Tag("ICMS00", Tag("CST", "00") + Tag("vBC", Valor(c.valor)) + Tag("pICMS", "12.00") +
                                                 Tag("vICMS", Valor(Percentual(c.valor, 1200)))))) +
        Tag("infCTeNorm",
            Tag("infCarga", Tag("vCarga", Valor(c.valorCarga)) + Tag("proPred", c.produto) +
                                Tag("infQ", Tag("cUnid", "01") + Tag("tpMed", "PESO BRUTO") +
                                                Tag("qCarga", c.pesoBruto))) +
                documentos + Tag("infModal", Tag("rodo", Tag("RNTRC", "12345678"))) + cobranca) +
        QStringLiteral("</infCte>");
    const QString ns = QStringLiteral("http://www.portalfiscal.inf.br/cte");
    const QString nProt = QStringLiteral("1422600%1").arg(c.numero, 8, 10, QLatin1Char('0'));
    return Processado(QStringLiteral("cteProc"), ns, QStringLiteral("<CTe xmlns=\"%1\">%2</CTe>").arg(ns, infCte),
                      "infCte", cnpj, pasta, [&](const QString& digest) {
                          return QStringLiteral("<protCTe xmlns=\"%1\" versao=\"4.00\"><infProt Id=\"CTe%2\">")
                                     .arg(ns, nProt) +
                                 Tag("tpAmb", "2") + Tag("verAplic", "DEMO") + Tag("chCTe", chave) +
                                 Tag("dhRecbto", dh) + Tag("nProt", nProt) +
                                 (digest.isEmpty() ? QString() : Tag("digVal", digest)) + Tag("cStat", "100") +
                                 Tag("xMotivo", "Autorizado o uso do CT-e") + QStringLiteral("</infProt></protCTe>");
                      });
}

// The company's own CT-e: the carrier is the company; remetente and
// destinatário as the row names them (the homologation name on both).
QString CTeEmitido(const QString& chave, const QDateTime& emissao, const QString& nomeEmitente,
                   const QString& ieEmitente, const QString& remetente, const QString& destinatario,
                   Centavos valor, Centavos valorCarga)
{
    const QString dh = emissao.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral("-03:00");
    const QString homologacao = QStringLiteral("CT-E EMITIDO EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
    const auto documento = [](const QString& d) { return d.size() == 11 ? Tag("CPF", d) : Tag("CNPJ", d); };
    const auto endereco = [](const char* grupo) {
        return Tag(grupo, Tag("xLgr", "RODOVIA SC 480") + Tag("nro", "KM 5") + Tag("xBairro", "DISTRITO INDUSTRIAL") +
                              Tag("cMun", "4204202") + Tag("xMun", "CHAPECO") + Tag("CEP", "89800000") +
                              Tag("UF", "SC"));
    };
    const QString ide =
        Tag("cUF", chave.left(2)) + Tag("cCT", chave.mid(35, 8)) + Tag("CFOP", "5353") +
        Tag("natOp", "PRESTACAO DE SERVICO DE TRANSPORTE") + Tag("mod", "57") +
        Tag("serie", QString::number(chave.mid(22, 3).toInt())) +
        Tag("nCT", QString::number(chave.mid(25, 9).toLongLong())) + Tag("dhEmi", dh) + Tag("tpImp", "1") +
        Tag("tpEmis", chave.mid(34, 1)) + Tag("cDV", chave.right(1)) + Tag("tpAmb", "2") + Tag("tpCTe", "0") +
        Tag("procEmi", "0") + Tag("verProc", "DEMO 1.0") + Tag("cMunEnv", "4204202") + Tag("xMunEnv", "CHAPECO") +
        Tag("UFEnv", "SC") + Tag("modal", "01") + Tag("tpServ", "0") + Tag("cMunIni", "4204202") +
        Tag("xMunIni", "CHAPECO") + Tag("UFIni", "SC") + Tag("cMunFim", "4204202") + Tag("xMunFim", "CHAPECO") +
        Tag("UFFim", "SC") + Tag("retira", "1") + Tag("indIEToma", "9") + Tag("toma3", Tag("toma", "0"));
    const QString infCte =
        QStringLiteral("<infCte versao=\"4.00\" Id=\"CTe%1\">").arg(chave) + Tag("ide", ide) +
        Tag("emit", Tag("CNPJ", chave.mid(6, 14)) + Tag("IE", ieEmitente) + Tag("xNome", nomeEmitente) +
                        endereco("enderEmit") + Tag("CRT", "3")) +
        Tag("rem", documento(remetente) + Tag("xNome", homologacao) + endereco("enderReme")) +
        Tag("dest", documento(destinatario) + Tag("xNome", homologacao) + endereco("enderDest")) +
        Tag("vPrest", Tag("vTPrest", Valor(valor)) + Tag("vRec", Valor(valor))) +
        Tag("imp", Tag("ICMS", Tag("ICMS00", Tag("CST", "00") + Tag("vBC", Valor(valor)) + Tag("pICMS", "12.00") +
                                                 Tag("vICMS", Valor(Percentual(valor, 1200)))))) +
        Tag("infCTeNorm", Tag("infCarga", Tag("vCarga", Valor(valorCarga)) + Tag("proPred", "CARNE BOVINA RESFRIADA") +
                                              Tag("infQ", Tag("cUnid", "01") + Tag("tpMed", "PESO BRUTO") +
                                                              Tag("qCarga", "1000.0000"))) +
                              Tag("infModal", Tag("rodo", Tag("RNTRC", "12345678")))) +
        QStringLiteral("</infCte>");
    return QStringLiteral("<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\">%1</CTe>").arg(infCte);
}

// VORNA.PKG_DEMO.CHAVE_ACESSO(uf, days before today, issuer's CNPJ, model,
// series, number): what the demo's rows store as the key of a document
// issued TRUNC(SYSDATE) - days.
const PackageRegistrar kPkgDemo([](ne::data::ServerRegistry& registry) {
    registry.AddFunction(
        QStringLiteral("VORNA.PKG_DEMO.CHAVE_ACESSO"),
        [](ne::data::ServerCall& call) -> QVariant {
            const QDate emissao = call.Now().date().addDays(-qint64(call.ArgFloat(1)));
            return ChaveAcessoDemo(int(call.ArgFloat(0)), emissao, call.ArgString(2), int(call.ArgFloat(3)),
                                   int(call.ArgFloat(4)), qint64(call.ArgFloat(5)));
        },
        ne::data::ftString,
        {{QStringLiteral("P_CODIGO_UF"), ne::data::ftFloat, ne::data::ptInput},
         {QStringLiteral("P_DIAS_ANTES"), ne::data::ftFloat, ne::data::ptInput},
         {QStringLiteral("P_CNPJ_EMITENTE"), ne::data::ftString, ne::data::ptInput},
         {QStringLiteral("P_MODELO"), ne::data::ftFloat, ne::data::ptInput},
         {QStringLiteral("P_SERIE"), ne::data::ftFloat, ne::data::ptInput},
         {QStringLiteral("P_NUMERO"), ne::data::ftFloat, ne::data::ptInput}});
    // VORNA.PKG_DEMO.NFE_RECEBIDA(number, folder of the demo services): the
    // processed XML (nfeProc) of one of the NF-e the demo's suppliers sent,
    // issued as the demo loads (after the signers' certificates were made).
    registry.AddFunction(
        QStringLiteral("VORNA.PKG_DEMO.NFE_RECEBIDA"),
        [](ne::data::ServerCall& call) -> QVariant {
            const qint64 numero = qint64(call.ArgFloat(0));
            for (const NFeDemo& nota : NFesDemo())
                if (nota.numero == numero)
                    return NFeRecebida(nota, EmissaoDemo(call.Now()), call.ArgString(1));
            return {};
        },
        ne::data::ftMemo,
        {{QStringLiteral("P_NUMERO"), ne::data::ftFloat, ne::data::ptInput},
         {QStringLiteral("P_PASTA"), ne::data::ftString, ne::data::ptInput}});
    // VORNA.PKG_DEMO.CTE_RECEBIDO(number, folder of the demo services): the
    // processed XML (cteProc) of one of the carrier's CT-e, issued as the
    // demo loads; unsigned with no folder (the stand-in's own demo).
    registry.AddFunction(
        QStringLiteral("VORNA.PKG_DEMO.CTE_RECEBIDO"),
        [](ne::data::ServerCall& call) -> QVariant {
            const qint64 numero = qint64(call.ArgFloat(0));
            for (const CTeDemo& conhecimento : CTesDemo())
                if (conhecimento.numero == numero)
                    return CTeRecebido(conhecimento, EmissaoDemo(call.Now()), call.ArgString(1));
            return {};
        },
        ne::data::ftMemo,
        {{QStringLiteral("P_NUMERO"), ne::data::ftFloat, ne::data::ptInput},
         {QStringLiteral("P_PASTA"), ne::data::ftString, ne::data::ptInput}});
});


} // namespace

namespace {

QString SoNumeros(const QString& texto)
{
    QString digitos;
    for (const QChar c : texto)
        if (c.isDigit())
            digitos += c;
    return digitos;
}

QDateTime DataHora(const QVariant& valor, const QDateTime& padrao)
{
    return valor.isNull() || !valor.toDateTime().isValid() ? padrao : valor.toDateTime();
}

// A note sent (in processing, authorised, cancelled) has its key: made for
// those the demo left without one, with their emission form.
void ChavesDasNotasEnviadas(ne::data::Database& db)
{
    const ne::data::Params nenhum;
    const auto semChave = db.SelectRows(
        QStringLiteral("SELECT N.ID_NOTA_FISCAL, N.NUMERO_DOCUMENTO, N.SERIE, N.FORMA_EMISSAO, N.DATA_EMISSAO, E.CGC "
                       "FROM VORNA_NFE.NOTA_FISCAL N JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA "
                       "WHERE N.SITUACAO IN ('P', 'A', 'C') AND N.CHAVE_ACESSO IS NULL AND N.EMITENTE = 1 "
                       "AND N.NUMERO_DOCUMENTO IS NOT NULL AND E.UF = 'SC' ORDER BY N.ID_NOTA_FISCAL"),
        nenhum);
    for (const std::vector<QVariant>& n : semChave) {
        const int forma = n[3].isNull() ? 1 : n[3].toInt();
        const int serie = n[2].toString().trimmed().toInt();
        const QDate emissao = DataHora(n[4], QDateTime::currentDateTime()).date();
        ne::data::Params p;
        p.CreateParam(ne::data::ftString, QStringLiteral("CHAVE"))
            .SetAsString(ChaveAcessoDemo(42, emissao, n[5].toString(), 55, serie > 0 ? serie : 1,
                                         n[1].toLongLong(), forma > 0 ? forma : 1));
        p.CreateParam(ne::data::ftFloat, QStringLiteral("ID")).SetAsFloat(n[0].toDouble());
        db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET CHAVE_ACESSO = :CHAVE WHERE ID_NOTA_FISCAL = :ID"), p);
        db.ExecSQL(QStringLiteral("UPDATE VORNA_MAT.NOTA_SAIDA SET CHAVE_ACESSO = :CHAVE WHERE ID_NOTA_FISCAL = :ID "
                                  "AND CHAVE_ACESSO IS NULL"),
                   p);
    }
}

// The note of a row of CompletaNFeEmitidas' query as the demo's simple
// NF-e: its issuer, recipient (the company itself when it has none) and
// value; a customer's return enters as one.
NFeSimplesDemo NotaEmitidaDaLinha(const std::vector<QVariant>& n, const QString& chave, const QString& cnpjEmpresa,
                                  const QDateTime& emissao, const QDateTime& autorizacao, const QString& protocolo)
{
    NFeSimplesDemo nota;
    nota.chave = chave;
    nota.emissao = emissao;
    nota.autorizacao = autorizacao;
    nota.protocolo = protocolo;
    nota.valorCentavos = qRound64(n[5].toDouble() * 100);
    nota.nomeEmitente = n[6].toString().toUpper();
    nota.ieEmitente = SoNumeros(n[7].toString());
    nota.ufEmitente = n[8].toString();
    const QString destinatario = SoNumeros(n[9].toString());
    nota.documentoDest = destinatario.size() == 11 || destinatario.size() == 14 ? destinatario : cnpjEmpresa;
    if (!n[12].isNull() && n[12].toInt() == 0) {
        nota.tipoOperacao = 0;
        nota.naturezaOperacao = QStringLiteral("DEVOLUCAO DE VENDA");
        nota.cfop = QStringLiteral("1202");
    }
    return nota;
}

// The company's own NF-e the demo calls authorised or cancelled get what
// SEFAZ gave them when it authorised them: the protocol, the time and the
// processed XML (kept where a row already has a processed one).
void CompletaNFeEmitidas(ne::data::Database& db, const QString& pasta)
{
    const ne::data::Params nenhum;
    ChavesDasNotasEnviadas(db);
    const auto notas = db.SelectRows(
        QStringLiteral("SELECT N.ID_NOTA_FISCAL, N.CHAVE_ACESSO, N.NUMERO_PROTOCOLO, N.DATA_EMISSAO, "
                       "N.DATA_AUTORIZACAO, N.VALOR_TOTAL, E.RAZAO_SOCIAL, E.INSCRICAO_ESTADUAL, E.UF, "
                       "D.CPF_CNPJ, N.ARQUIVO_NFE, E.CGC, N.TIPO_DOCUMENTO FROM VORNA_NFE.NOTA_FISCAL N "
                       "JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA "
                       "LEFT JOIN VORNA_VEN.ENTIDADE D ON D.ID_ENTIDADE = N.ID_ENTIDADE_DEST "
                       "WHERE N.SITUACAO IN ('A', 'C') AND N.CHAVE_ACESSO IS NOT NULL ORDER BY N.ID_NOTA_FISCAL"),
        nenhum);
    for (const std::vector<QVariant>& n : notas) {
        const QString chave = n[1].toString().trimmed();
        const QString cnpjEmpresa = SoNumeros(n[11].toString());
        if (chave.size() != 44 || chave.mid(20, 2) != u"55" || chave.mid(6, 14) != cnpjEmpresa)
            continue;
        const QString xml = n[10].toString();
        QString protocolo = n[2].toString().trimmed();
        if (!protocolo.isEmpty() && xml.contains(u"<protNFe") && xml.contains(chave))
            continue;
        const QDateTime emissao = DataHora(n[3], QDateTime::currentDateTime());
        const QDateTime autorizacao = DataHora(n[4], emissao.addSecs(5 * 60));
        if (protocolo.isEmpty())
            protocolo = QStringLiteral("142%1%2")
                            .arg(emissao.toString(QStringLiteral("yy")))
                            .arg(n[0].toLongLong(), 10, 10, QLatin1Char('0'));
        const NFeSimplesDemo nota = NotaEmitidaDaLinha(n, chave, cnpjEmpresa, emissao, autorizacao, protocolo);
        ne::data::Params p;
        p.CreateParam(ne::data::ftString, QStringLiteral("PROTOCOLO")).SetAsString(protocolo);
        p.CreateParam(ne::data::ftDateTime, QStringLiteral("AUTORIZACAO")).SetAsDateTime(autorizacao);
        p.CreateParam(ne::data::ftMemo, QStringLiteral("XML")).SetAsMemo(NFeProcessadaDemo(nota, pasta));
        p.CreateParam(ne::data::ftFloat, QStringLiteral("ID")).SetAsFloat(n[0].toDouble());
        db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.NOTA_FISCAL SET NUMERO_PROTOCOLO = :PROTOCOLO, "
                                  "DATA_AUTORIZACAO = :AUTORIZACAO, ARQUIVO_NFE = :XML WHERE ID_NOTA_FISCAL = :ID"),
                   p);
    }
}

// The CT-e in its cteProc under `protocolo`.
QString CTeProcessado(const QString& chave, const QString& documento, const QString& cnpjEmpresa,
                      const QString& protocolo, const QDateTime& autorizacao, const QString& pasta)
{
    const QString ns = QStringLiteral("http://www.portalfiscal.inf.br/cte");
    const QString dhAutorizacao = autorizacao.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral("-03:00");
    return Processado(
        QStringLiteral("cteProc"), ns, documento, "infCte", cnpjEmpresa, pasta, [&](const QString& digest) {
            return QStringLiteral("<protCTe xmlns=\"%1\" versao=\"4.00\"><infProt Id=\"CTe%2\">").arg(ns, protocolo) +
                   Tag("tpAmb", "2") + Tag("verAplic", "DEMO") + Tag("chCTe", chave) +
                   Tag("dhRecbto", dhAutorizacao) + Tag("nProt", protocolo) +
                   (digest.isEmpty() ? QString() : Tag("digVal", digest)) + Tag("cStat", "100") +
                   Tag("xMotivo", "Autorizado o uso do CT-e") + QStringLiteral("</infProt></protCTe>");
        });
}

// The company's own CT-e the demo calls authorised or cancelled: their
// protocol and processed XML, signed by the company and SEFAZ. A CT-e the
// demo already describes in full (the trip's freight letters read it) keeps
// its document and gets the signatures and protocol around it.
void CompletaCTeEmitidos(ne::data::Database& db, const QString& pasta)
{
    const ne::data::Params nenhum;
    const auto ctes = db.SelectRows(
        QStringLiteral("SELECT C.ID_CTE, C.CHAVE_ACESSO, C.NUMERO_PROTOCOLO, C.DATA_EMISSAO, C.DATA_AUTORIZACAO, "
                       "C.VALOR_TOTAL_SERVICO, C.VALOR_TOTAL_CARGA, E.RAZAO_SOCIAL, E.INSCRICAO_ESTADUAL, E.CGC, "
                       "R.CPF_CNPJ, D.CPF_CNPJ, C.ARQUIVO_CTE FROM VORNA_FIS.CTE C "
                       "JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = C.CODIGO_EMPRESA "
                       "LEFT JOIN VORNA_VEN.ENTIDADE R ON R.ID_ENTIDADE = C.REMETENTE_ID_ENTIDADE "
                       "LEFT JOIN VORNA_VEN.ENTIDADE D ON D.ID_ENTIDADE = C.DESTINATARIO_ID_ENTIDADE "
                       "WHERE C.SITUACAO IN ('A', 'C') AND C.CHAVE_ACESSO IS NOT NULL ORDER BY C.ID_CTE"),
        nenhum);
    static const QRegularExpression elementoCTe(QStringLiteral("<CTe(?:\\s[^>]*)?>.*</CTe>"),
                                                QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression nProt(QStringLiteral("<nProt>(\\d{15})</nProt>"));
    for (const std::vector<QVariant>& c : ctes) {
        const QString chave = c[1].toString().trimmed();
        const QString cnpjEmpresa = SoNumeros(c[9].toString());
        if (chave.size() != 44 || chave.mid(20, 2) != u"57" || chave.mid(6, 14) != cnpjEmpresa)
            continue;
        const QString xml = c[12].toString();
        QString protocolo = c[2].toString().trimmed();
        if (!protocolo.isEmpty() && xml.contains(u"<protCTe") && xml.contains(u"<Signature"))
            continue;
        if (protocolo.isEmpty())
            protocolo = nProt.match(xml).captured(1);
        const QDateTime emissao = DataHora(c[3], QDateTime::currentDateTime());
        const QDateTime autorizacao = DataHora(c[4], emissao.addSecs(5 * 60));
        if (protocolo.isEmpty())
            protocolo = QStringLiteral("342%1%2")
                            .arg(emissao.toString(QStringLiteral("yy")))
                            .arg(chave.mid(25, 9).toLongLong(), 10, 10, QLatin1Char('0'));
        QString documento = elementoCTe.match(xml).captured(0);
        if (!documento.contains(QStringLiteral("Id=\"CTe") + chave + u'"')) {
            const QString remetente = SoNumeros(c[10].toString()), destinatario = SoNumeros(c[11].toString());
            const auto parte = [&](const QString& d) { return d.size() == 11 || d.size() == 14 ? d : cnpjEmpresa; };
            documento = CTeEmitido(chave, emissao, c[7].toString().toUpper(), SoNumeros(c[8].toString()),
                                   parte(remetente), parte(destinatario), qRound64(c[5].toDouble() * 100),
                                   qRound64(c[6].toDouble() * 100));
        } else if (documento.startsWith(u"<CTe>")) {
            documento.replace(0, 5, QStringLiteral("<CTe xmlns=\"http://www.portalfiscal.inf.br/cte\">"));
        }
        const QString processado = CTeProcessado(chave, documento, cnpjEmpresa, protocolo, autorizacao, pasta);
        ne::data::Params p;
        p.CreateParam(ne::data::ftString, QStringLiteral("PROTOCOLO")).SetAsString(protocolo);
        p.CreateParam(ne::data::ftDateTime, QStringLiteral("AUTORIZACAO")).SetAsDateTime(autorizacao);
        p.CreateParam(ne::data::ftMemo, QStringLiteral("XML")).SetAsMemo(processado);
        p.CreateParam(ne::data::ftFloat, QStringLiteral("ID")).SetAsFloat(c[0].toDouble());
        db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.CTE SET NUMERO_PROTOCOLO = :PROTOCOLO, "
                                  "DATA_AUTORIZACAO = :AUTORIZACAO, ARQUIVO_CTE = :XML WHERE ID_CTE = :ID"),
                   p);
    }
}

// The documents a manifest carries (its infNFe and infCTe elements): its
// own rows' keys, else an authorised note of the company's; counted in
// `nfe` and `cte`.
QString DocumentosDoManifesto(ne::data::Database& db, double idMdfe, double empresa, int& nfe, int& cte)
{
    ne::data::Params id, daEmpresa;
    id.CreateParam(ne::data::ftFloat, QStringLiteral("ID")).SetAsFloat(idMdfe);
    daEmpresa.CreateParam(ne::data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(empresa);
    auto chaves = db.SelectRows(QStringLiteral("SELECT CHAVE_ACESSO FROM VORNA_FIS.MDFE_DOCUMENTO WHERE ID_MDFE = :ID "
                                               "AND CHAVE_ACESSO IS NOT NULL ORDER BY ID_MDFE_DOCUMENTO"),
                                id);
    if (chaves.empty())
        chaves = db.SelectRows(QStringLiteral("SELECT MIN(CHAVE_ACESSO) FROM VORNA_NFE.NOTA_FISCAL WHERE "
                                              "CODIGO_EMPRESA = :EMPRESA AND SITUACAO = 'A' AND CHAVE_ACESSO IS NOT NULL"),
                               daEmpresa);
    QString documentos;
    nfe = 0;
    cte = 0;
    for (const auto& c : chaves) {
        const QString k = c[0].toString().trimmed();
        if (k.size() != 44)
            continue;
        if (k.mid(20, 2) == u"57") {
            ++cte;
            documentos += Tag("infCTe", Tag("chCTe", k));
        } else {
            ++nfe;
            documentos += Tag("infNFe", Tag("chNFe", k));
        }
    }
    return documentos;
}

// The manifest's road group: its vehicle (the demo's when the row names
// none) and the drivers its rows name.
QString RodoviarioDoManifesto(ne::data::Database& db, double idMdfe, const QVariant& placaDaLinha,
                              const QVariant& taraDaLinha)
{
    ne::data::Params id;
    id.CreateParam(ne::data::ftFloat, QStringLiteral("ID")).SetAsFloat(idMdfe);
    const auto motorista = db.SelectRows(
        QStringLiteral("SELECT NOME, CPF FROM VORNA_FIS.MDFE_MOTORISTA WHERE ID_MDFE = :ID ORDER BY ID_MDFE_MOTORISTA"),
        id);
    QString condutor;
    for (const auto& d : motorista)
        condutor += Tag("condutor", Tag("xNome", d[0].toString().toUpper()) + Tag("CPF", SoNumeros(d[1].toString())));
    const QString placa =
        placaDaLinha.toString().trimmed().isEmpty() ? QStringLiteral("RQW2B34") : placaDaLinha.toString().trimmed();
    return Tag("rodo", Tag("veicTracao", Tag("placa", placa) +
                                             Tag("tara", QString::number(taraDaLinha.isNull() ? 9800 : taraDaLinha.toInt())) +
                                             condutor + Tag("tpRod", "03") + Tag("tpCar", "02") + Tag("UF", "SC")));
}

// The ide and emit groups of a manifest of the company `cnpjEmpresa`.
QString IdentificacaoDoManifesto(const QString& chave, const QDateTime& emissao, const QString& cnpjEmpresa,
                                 const QString& ie, const QString& nome)
{
    const QString dh = emissao.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral("-03:00");
    const QString ide =
        Tag("cUF", chave.left(2)) + Tag("tpAmb", "2") + Tag("tpEmit", "2") + Tag("mod", "58") +
        Tag("serie", QString::number(chave.mid(22, 3).toInt())) +
        Tag("nMDF", QString::number(chave.mid(25, 9).toLongLong())) + Tag("cMDF", chave.mid(35, 8)) +
        Tag("cDV", chave.right(1)) + Tag("modal", "1") + Tag("dhEmi", dh) + Tag("tpEmis", chave.mid(34, 1)) +
        Tag("procEmi", "0") + Tag("verProc", "DEMO 1.0") + Tag("UFIni", "SC") + Tag("UFFim", "SC") +
        Tag("infMunCarrega", Tag("cMunCarrega", "4204202") + Tag("xMunCarrega", "CHAPECO"));
    const QString emitente =
        Tag("CNPJ", cnpjEmpresa) + Tag("IE", ie) + Tag("xNome", nome) +
        Tag("enderEmit", Tag("xLgr", "RODOVIA SC 480") + Tag("nro", "KM 5") + Tag("xBairro", "DISTRITO INDUSTRIAL") +
                             Tag("cMun", "4204202") + Tag("xMun", "CHAPECO") + Tag("CEP", "89800000") +
                             Tag("UF", "SC"));
    return Tag("ide", ide) + Tag("emit", emitente);
}

// The manifest's totals: the documents counted, the cargo's value and weight.
QString TotaisDoManifesto(int nfe, int cte, const QVariant& valorCarga, const QVariant& pesoBruto)
{
    const qint64 peso = qRound64(pesoBruto.toDouble() * 10000);
    return Tag("tot", (nfe ? Tag("qNFe", QString::number(nfe)) : QString()) +
                          (cte ? Tag("qCTe", QString::number(cte)) : QString()) +
                          Tag("vCarga", Valor(qRound64(valorCarga.toDouble() * 100))) + Tag("cUnid", "01") +
                          Tag("qCarga", QStringLiteral("%1.%2").arg(peso / 10000).arg(peso % 10000, 4, 10, QLatin1Char('0'))));
}

// The manifest in its mdfeProc (layout 3.00) under `protocolo`.
QString MDFeProcessado(const QString& chave, const QString& documento, const QString& cnpjEmpresa,
                       const QString& protocolo, const QDateTime& autorizacao, const QString& pasta)
{
    const QString ns = QStringLiteral("http://www.portalfiscal.inf.br/mdfe");
    const QString dhAutorizacao = autorizacao.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral("-03:00");
    QString processado = Processado(
        QStringLiteral("mdfeProc"), ns, documento, "infMDFe", cnpjEmpresa, pasta, [&](const QString& digest) {
            return QStringLiteral("<protMDFe xmlns=\"%1\" versao=\"3.00\"><infProt Id=\"MDFe%2\">").arg(ns, protocolo) +
                   Tag("tpAmb", "2") + Tag("verAplic", "DEMO") + Tag("chMDFe", chave) +
                   Tag("dhRecbto", dhAutorizacao) + Tag("nProt", protocolo) +
                   (digest.isEmpty() ? QString() : Tag("digVal", digest)) + Tag("cStat", "100") +
                   Tag("xMotivo", "Autorizado o uso do MDF-e") + QStringLiteral("</infProt></protMDFe>");
        });
    // The manifest's layout is 3.00.
    processado.replace(QStringLiteral("<mdfeProc xmlns=\"%1\" versao=\"4.00\">").arg(ns),
                       QStringLiteral("<mdfeProc xmlns=\"%1\" versao=\"3.00\">").arg(ns));
    return processado;
}

// The company's own manifests the demo calls authorised, cancelled or
// closed: their protocol and processed XML, signed by the company and SEFAZ,
// with the vehicle, the driver and the documents the manifest's rows name.
void CompletaMDFeEmitidos(ne::data::Database& db, const QString& pasta)
{
    const ne::data::Params nenhum;
    const auto manifestos = db.SelectRows(
        QStringLiteral("SELECT M.ID_MDFE, M.CHAVE_ACESSO, M.NUMERO_PROTOCOLO, M.DATA_EMISSAO, M.DATA_AUTORIZACAO, "
                       "M.TOTAL_VALOR_MERCADORIA_TRANSP, M.TOTAL_PESO_BRUTO_CARGA, NVL(M.VEICULO1_PLACA, M.PLACA_VEICULO), "
                       "M.VEICULO1_TARA, E.RAZAO_SOCIAL, E.INSCRICAO_ESTADUAL, E.CGC, M.ARQUIVO_MDFE, M.CODIGO_EMPRESA "
                       "FROM VORNA_FIS.MDFE M JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = M.CODIGO_EMPRESA "
                       "WHERE M.SITUACAO_MDFE IN ('A', 'C', 'E') AND M.CHAVE_ACESSO IS NOT NULL ORDER BY M.ID_MDFE"),
        nenhum);
    for (const std::vector<QVariant>& m : manifestos) {
        const QString chave = m[1].toString().trimmed();
        const QString cnpjEmpresa = SoNumeros(m[11].toString());
        if (chave.size() != 44 || chave.mid(20, 2) != u"58" || chave.mid(6, 14) != cnpjEmpresa)
            continue;
        const QString xml = m[12].toString();
        QString protocolo = m[2].toString().trimmed();
        if (!protocolo.isEmpty() && xml.contains(u"<protMDFe") && xml.contains(chave))
            continue;
        const QDateTime emissao = DataHora(m[3], QDateTime::currentDateTime());
        const QDateTime autorizacao = DataHora(m[4], emissao.addSecs(5 * 60));
        if (protocolo.isEmpty())
            protocolo = QStringLiteral("942%1%2")
                            .arg(emissao.toString(QStringLiteral("yy")))
                            .arg(chave.mid(25, 9).toLongLong(), 10, 10, QLatin1Char('0'));
        int nfe = 0, cte = 0;
        const QString documentos = DocumentosDoManifesto(db, m[0].toDouble(), m[13].toDouble(), nfe, cte);
        const QString documento =
            QStringLiteral("<MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><infMDFe versao=\"3.00\" Id=\"MDFe%1\">")
                .arg(chave) +
            IdentificacaoDoManifesto(chave, emissao, cnpjEmpresa, SoNumeros(m[10].toString()), m[9].toString().toUpper()) +
            QStringLiteral("<infModal versaoModal=\"3.00\">") + RodoviarioDoManifesto(db, m[0].toDouble(), m[7], m[8]) +
            QStringLiteral("</infModal>") +
            Tag("infDoc", Tag("infMunDescarga", Tag("cMunDescarga", "4204202") + Tag("xMunDescarga", "CHAPECO") +
                                                    documentos)) +
            TotaisDoManifesto(nfe, cte, m[5], m[6]) + QStringLiteral("</infMDFe></MDFe>");
        ne::data::Params p;
        p.CreateParam(ne::data::ftString, QStringLiteral("PROTOCOLO")).SetAsString(protocolo);
        p.CreateParam(ne::data::ftDateTime, QStringLiteral("AUTORIZACAO")).SetAsDateTime(autorizacao);
        p.CreateParam(ne::data::ftMemo, QStringLiteral("XML"))
            .SetAsMemo(MDFeProcessado(chave, documento, cnpjEmpresa, protocolo, autorizacao, pasta));
        p.CreateParam(ne::data::ftFloat, QStringLiteral("ID")).SetAsFloat(m[0].toDouble());
        db.ExecSQL(QStringLiteral("UPDATE VORNA_FIS.MDFE SET NUMERO_PROTOCOLO = :PROTOCOLO, "
                                  "DATA_AUTORIZACAO = :AUTORIZACAO, ARQUIVO_MDFE = :XML WHERE ID_MDFE = :ID"),
                   p);
    }
}

} // namespace

std::vector<DFeImportadoDemo> DFeImportadosDemo(ne::data::Database& db, const QString& pasta)
{
    std::vector<DFeImportadoDemo> documentos;
    const ne::data::Params nenhum;
    const auto notas = db.SelectRows(
        QStringLiteral("SELECT N.CHAVE_ACESSO_NFE, N.CODIGO_EMPRESA, N.NOTA_ENTRADA, N.SERIE, N.DATA_EMISSAO, "
                       "N.VALOR_TOTAL, F.RAZAO_SOCIAL, F.INSCRICAO_ESTADUAL, F.UF, E.CGC, F.CGC "
                       "FROM VORNA_MAT.NOTA_ENTRADA N JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA "
                       "JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR "
                       "WHERE N.ID_NOTA_FISCAL IS NOT NULL AND N.CHAVE_ACESSO_NFE IS NOT NULL "
                       "AND NOT EXISTS (SELECT 1 FROM VORNA_FIS.MDE_XMLNFE X WHERE X.CHAVE = N.CHAVE_ACESSO_NFE) "
                       "ORDER BY N.SEQUENCIAL_NOTA_ENTRADA"),
        nenhum);
    for (const std::vector<QVariant>& n : notas) {
        const QString chave = n[0].toString().trimmed();
        const QString cnpjEmpresa = SoNumeros(n[9].toString());
        if (chave.size() != 44 || chave.mid(20, 2) != u"55" || chave.mid(6, 14) == cnpjEmpresa ||
            chave.mid(6, 14) != SoNumeros(n[10].toString()))
            continue;
        const QDateTime emissao = DataHora(n[4], QDateTime::currentDateTime());
        NFeSimplesDemo nota;
        nota.chave = chave;
        nota.emissao = emissao;
        nota.autorizacao = emissao.addSecs(5 * 60);
        nota.protocolo = QStringLiteral("%1%2%3")
                             .arg(100 + chave.left(2).toInt())
                             .arg(emissao.toString(QStringLiteral("yy")))
                             .arg(chave.mid(25, 9).toLongLong(), 10, 10, QLatin1Char('0'));
        nota.valorCentavos = qRound64(n[5].toDouble() * 100);
        nota.nomeEmitente = n[6].toString().toUpper();
        nota.ieEmitente = SoNumeros(n[7].toString());
        nota.ufEmitente = n[8].toString();
        nota.documentoDest = cnpjEmpresa;
        nota.naturezaOperacao = QStringLiteral("VENDA DE MERCADORIA");
        nota.cfop = chave.left(2) == u"42" ? QStringLiteral("5102") : QStringLiteral("6102");
        nota.produto = QStringLiteral("MERCADORIA DO FORNECEDOR");
        documentos.push_back({n[1].toInt(), chave, n[2].toString(), n[3].toString(), nota.protocolo,
                              NFeProcessadaDemo(nota, pasta)});
    }
    return documentos;
}

namespace {

// The NF-e an invoice was entered from reached the company as every received
// NF-e does: it is among the received XML (the DF-e tab's export reads it
// there, the manager learns it with the inbox's), already entered, so the
// inbox does not offer it again.
void GuardaDFeImportadosRecebidos(ne::data::Database& db, const QString& pasta)
{
    for (const DFeImportadoDemo& dfe : DFeImportadosDemo(db, pasta)) {
        ne::data::Params p;
        p.CreateParam(ne::data::ftString, QStringLiteral("CHAVE")).SetAsString(dfe.chave);
        db.ExecSQL(QStringLiteral(
                       "INSERT INTO VORNA_FIS.MDE_CONSULTARETORNO (ID_MDE_CONSULTARETORNO, CODIGO_EMPRESA, "
                       "CNPJ_DESTINATARIO, CHAVE, NNF, SERIE, CNPJ_EMITENTE, NOME_EMITENTE, DATA_EMISSAO, VALOR_NF, "
                       "SITUACAO_NFE, TIPO_CONSULTA, ARQUIVO_XML_INVALIDO, IGNORADO, NSU, HANDLE, "
                       "CIENCIAOPERACAO_CONFIRMADA, XML_DOWNLOAD, XML_EXPORTADO, CHAVE_IMPORTADAMANUAL, ORIGEM_XML, "
                       "DATA_HORA_CRIACAO) SELECT (SELECT NVL(MAX(R.ID_MDE_CONSULTARETORNO), 0) + 1 FROM "
                       "VORNA_FIS.MDE_CONSULTARETORNO R), N.CODIGO_EMPRESA, VORNA.SO_NUMERO(E.CGC), N.CHAVE_ACESSO_NFE, "
                       "N.NOTA_ENTRADA, N.SERIE, VORNA.SO_NUMERO(F.CGC), F.RAZAO_SOCIAL, N.DATA_EMISSAO, N.VALOR_TOTAL, "
                       "'AUTORIZADA', 'NFE', 0, 0, 0, '0', 'S', 'S', 'N', 'N', 'A', SYSDATE "
                       "FROM VORNA_MAT.NOTA_ENTRADA N JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = N.CODIGO_EMPRESA "
                       "JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR "
                       "WHERE N.CHAVE_ACESSO_NFE = :CHAVE AND N.SEQUENCIAL_NOTA_ENTRADA = (SELECT "
                       "MIN(N2.SEQUENCIAL_NOTA_ENTRADA) FROM VORNA_MAT.NOTA_ENTRADA N2 WHERE N2.CHAVE_ACESSO_NFE = :CHAVE)"),
                   p);
        p.CreateParam(ne::data::ftMemo, QStringLiteral("XML")).SetAsMemo(dfe.xml);
        // The key is written and searched under two names: PostgreSQL gives
        // one parameter a single type, and the written value is text while
        // the compared column is a varchar.
        p.CreateParam(ne::data::ftString, QStringLiteral("CHAVE_BUSCA")).SetAsString(dfe.chave);
        db.ExecSQL(QStringLiteral("INSERT INTO VORNA_FIS.MDE_XMLNFE (ID_XMLNFE, CHAVE, ID_MDE_CONSULTARETORNO, "
                                  "TIPO_CONSULTA, ARQUIVO_XML) SELECT VORNA_FIS.SQ_XMLNFE.NEXTVAL, :CHAVE, "
                                  "MAX(ID_MDE_CONSULTARETORNO), 'NFE', :XML FROM VORNA_FIS.MDE_CONSULTARETORNO "
                                  "WHERE CHAVE = :CHAVE_BUSCA"),
                   p);
    }
}

// The inbox's documents and the multi CT-e row's CT-e, with the recipient
// and the IPI code they need.
QStringList ComandosDaCaixaDeEntrada()
{
    return {
        QStringLiteral("UPDATE VORNA_VEN.ENTIDADE SET CPF_CNPJ = '23456789000195', UF = 'PR', CEP = '80010-000' "
                       "WHERE ID_ENTIDADE = 102"),
        // The IPI code of the detergent, which is outside the IPI.
        QStringLiteral("INSERT INTO VORNA_FIS.SITUACAO_TRIBUTARIA_IPI (CODIGO_SITUACAO_IPI, DESCRICAO, OPERACAO, "
                       "CODIGO_TIPO_TRIBUTACAO, TRIBUTADO_ALIQUOTA_ZERO) VALUES ('53', 'SAÍDA NÃO-TRIBUTADA', 'S', 2, 0)"),
        QStringLiteral("UPDATE VORNA_FIS.MDE_CONSULTARETORNO SET VALOR_NF = 12200.00, XML_DOWNLOAD = 'S', "
                       "CIENCIAOPERACAO_CONFIRMADA = 'S' WHERE ID_MDE_CONSULTARETORNO = 2"),
        QStringLiteral(R"(INSERT INTO VORNA_FIS.MDE_CONSULTARETORNO (ID_MDE_CONSULTARETORNO, CODIGO_EMPRESA,
            CNPJ_DESTINATARIO, CHAVE, NNF, SERIE, CNPJ_EMITENTE, NOME_EMITENTE, DATA_EMISSAO, VALOR_NF, SITUACAO_NFE,
            TIPO_CONSULTA, ARQUIVO_XML_INVALIDO, IGNORADO, NSU, HANDLE, CIENCIAOPERACAO_CONFIRMADA, XML_DOWNLOAD,
            XML_EXPORTADO, CHAVE_IMPORTADAMANUAL, ORIGEM_XML, DATA_HORA_CRIACAO)
            VALUES (3, 1, '11222333000181', VORNA.PKG_DEMO.CHAVE_ACESSO(41, 0, '23456789000195', 55, 1, 46002),
            46002, '1', '23456789000195', 'EMBALAGENS SUL LTDA', TRUNC(SYSDATE), 1700.00, 'AUTORIZADA', 'NFE',
            0, 0, 3, '3', 'S', 'S', 'N', 'N', 'A', SYSDATE))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIS.MDE_XMLNFE (ID_XMLNFE, CHAVE, ID_MDE_CONSULTARETORNO, TIPO_CONSULTA,
            ARQUIVO_XML) SELECT VORNA_FIS.SQ_XMLNFE.NEXTVAL, CHAVE, ID_MDE_CONSULTARETORNO, 'NFE',
            VORNA.PKG_DEMO.NFE_RECEBIDA(46001, :PASTA) FROM VORNA_FIS.MDE_CONSULTARETORNO
            WHERE ID_MDE_CONSULTARETORNO = 2)"),
        QStringLiteral(R"(INSERT INTO VORNA_FIS.MDE_XMLNFE (ID_XMLNFE, CHAVE, ID_MDE_CONSULTARETORNO, TIPO_CONSULTA,
            ARQUIVO_XML) SELECT VORNA_FIS.SQ_XMLNFE.NEXTVAL, CHAVE, ID_MDE_CONSULTARETORNO, 'NFE',
            VORNA.PKG_DEMO.NFE_RECEBIDA(46002, :PASTA) FROM VORNA_FIS.MDE_CONSULTARETORNO
            WHERE ID_MDE_CONSULTARETORNO = 3)"),
        QStringLiteral(R"(INSERT INTO VORNA_FIS.MDE_CONSULTARETORNO (ID_MDE_CONSULTARETORNO, CODIGO_EMPRESA,
            CNPJ_DESTINATARIO, CHAVE, NNF, SERIE, CNPJ_EMITENTE, NOME_EMITENTE, DATA_EMISSAO, VALOR_NF, SITUACAO_NFE,
            TIPO_CONSULTA, ARQUIVO_XML_INVALIDO, IGNORADO, NSU, HANDLE, CIENCIAOPERACAO_CONFIRMADA, XML_DOWNLOAD,
            XML_EXPORTADO, CHAVE_IMPORTADAMANUAL, ORIGEM_XML, DATA_HORA_CRIACAO)
            VALUES (4, 1, '11222333000181', VORNA.PKG_DEMO.CHAVE_ACESSO(42, 0, '55666777000181', 57, 1, 8846),
            8846, '1', '55666777000181', 'TRANSPORTES RAPIDO OESTE LTDA', TRUNC(SYSDATE), 180.00, 'AUTORIZADA',
            'CTE', 0, 0, 4, '4', 'S', 'S', 'N', 'N', 'A', SYSDATE))"),
        QStringLiteral(R"(INSERT INTO VORNA_FIS.MDE_XMLNFE (ID_XMLNFE, CHAVE, ID_MDE_CONSULTARETORNO, TIPO_CONSULTA,
            ARQUIVO_XML) SELECT VORNA_FIS.SQ_XMLNFE.NEXTVAL, CHAVE, ID_MDE_CONSULTARETORNO, 'CTE',
            VORNA.PKG_DEMO.CTE_RECEBIDO(8846, :PASTA) FROM VORNA_FIS.MDE_CONSULTARETORNO
            WHERE ID_MDE_CONSULTARETORNO = 4)"),
        // The multi CT-e row's CT-e 8845, signed as the inbox's documents are.
        QStringLiteral("UPDATE VORNA_VEN.ITEM_MULTICTE SET CTE_XML = VORNA.PKG_DEMO.CTE_RECEBIDO(8845, :PASTA) "
                       "WHERE ID_ITEM_MULTICTE = 2"),
    };
}

// Coupon 8208, its items and its receipts.
QStringList ComandosDoCupomComoNFe()
{
    return {
        // Coupon 8208, the consumer's of 8202, typed to be issued as an NF-e
        // (model 55, the point of sale's NF-e series 2): `cupom envia 8208 --tipo nfe`.
        QStringLiteral(R"(INSERT INTO VORNA_PDV.CUPOM (ID_CUPOM, CODIGO_EMPRESA, SEQUENCIAL_PDV, SITUACAO, CHAVE_ACESSO,
            SENHA_CHAVE_ACESSO, NUMERO_CUPOM, NUMERO_DOCUMENTO, SERIE, SERIE_NFE, CODIGO_MODELO_DOCUMENTO,
            ID_MODELO_DOCUMENTO_EFD, DATA_EMISSAO, TIPO_EMISSAO_NFCE, CPF, TIPO_NOTA, CRIACAO_USER, CRIACAO_DATA,
            CODIGO_OPERADOR, CODIGO_CLIENTE, EMAIL)
            SELECT 8208, 1, 1, 'D', K.CHAVE, SUBSTR(K.CHAVE, 36, 8), 8208, 8208, '1', '2', '55', 55, SYSDATE, 1,
            '82828282031', 'NFE', 'CAIXA1', SYSDATE, 8201, 8201, 'marta.ribeiro@example.com.br'
            FROM (SELECT VORNA.PKG_DEMO.CHAVE_ACESSO(42, 0, '11222333000181', 55, 2, 8208) CHAVE FROM DUAL) K)"),
        QStringLiteral(R"(INSERT INTO VORNA_PDV.CUPOM_ITEM (ID_CUPOM_ITEM, ID_CUPOM, SEQUENCIAL_INS, SEQUENCIAL_PRODUTO,
            CODIGO_BARRA, CODIGO_NATUREZA_OPERACAO, QUANTIDADE, VALOR_UNITARIO, VALOR_BRUTO, VALOR_TOTAL,
            VALOR_DESCONTO, VALOR_DESCONTO_VENDA, VALOR_ACRESCIMO, VALOR_ACRESCIMO_VENDA, ICMS_CST, ORIGEM,
            ICMS_BASE_CALCULO, ICMS_ALIQUOTA, ICMS_VALOR, ICMS_ALIQUOTA_REDUCAO, ICMS_MODALIDADE, PIS_CST, PIS_BASE_CALCULO,
            PIS_ALIQUOTA, PIS_VALOR, COFINS_CST, COFINS_BASE_CALCULO, COFINS_ALIQUOTA, COFINS_VALOR,
            VALOR_APROXIMADO_TRIBUTOS, IPI_VALOR)
            SELECT 82081, 8208, SEQUENCIAL_INS, SEQUENCIAL_PRODUTO, CODIGO_BARRA, CODIGO_NATUREZA_OPERACAO, QUANTIDADE,
            VALOR_UNITARIO, VALOR_BRUTO, VALOR_TOTAL, VALOR_DESCONTO, VALOR_DESCONTO_VENDA, VALOR_ACRESCIMO,
            VALOR_ACRESCIMO_VENDA, ICMS_CST, ORIGEM, ICMS_BASE_CALCULO, ICMS_ALIQUOTA, ICMS_VALOR, ICMS_ALIQUOTA_REDUCAO,
            ICMS_MODALIDADE, PIS_CST, PIS_BASE_CALCULO, PIS_ALIQUOTA, PIS_VALOR, COFINS_CST, COFINS_BASE_CALCULO,
            COFINS_ALIQUOTA, COFINS_VALOR, VALOR_APROXIMADO_TRIBUTOS, IPI_VALOR FROM VORNA_PDV.CUPOM_ITEM
            WHERE ID_CUPOM = 8202)"),
        QStringLiteral(R"(INSERT INTO VORNA_PDV.CUPOM_RECEBIMENTO (ID_CUPOM_RECEBIMENTO, ID_CUPOM, ID_FORMA_PAGAMENTO,
            ID_CARTAO_OPERADORA, ORIGEM, VALOR, PROTOCOLO_AUTORIZACAO, RECEBIMENTO_ENVIADO)
            SELECT 82081, 8208, ID_FORMA_PAGAMENTO, ID_CARTAO_OPERADORA, ORIGEM, VALOR, PROTOCOLO_AUTORIZACAO,
            RECEBIMENTO_ENVIADO FROM VORNA_PDV.CUPOM_RECEBIMENTO WHERE ID_CUPOM = 8202)"),
    };
}

// The companies' manager and certificate settings.
QStringList ComandosDosParametros()
{
    return {
        QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET MENSAGEIRO = 'M', XML_HOST = 'http://127.0.0.1', "
                       "XML_USUARIO = 'demo', XML_SENHA = 'demo', EDOC_HOST = 'http://127.0.0.1', EDOC_GRUPO = XML_GRUPO, "
                       "EDOC_USUARIO = 'demo', EDOC_SENHA = 'demo', EDOC_DELIMITADOR = '|' "
                       "WHERE CODIGO_EMPRESA IN (1, 2)"),
        QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET XML_PORTA = :PORTA, EDOC_PORTA = :PORTA "
                       "WHERE CODIGO_EMPRESA = :EMPRESA"),
        QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET CAMINHO_CERTIFICADO = :CERTIFICADO, "
                       "SENHA_CERTIFICADO = :SENHA WHERE CODIGO_EMPRESA IN (1, 2)"),
    };
}

// One statement of the demo's roads, with the values it names bound.
void ExecutaComandoDaDemo(ne::data::Database& db, const QString& sql, const QString& pastaServicos,
                          const QString& certificado)
{
    if (sql.contains(u":PORTA")) {
        for (int empresa : {1, 2}) {
            ne::data::Params p;
            p.CreateParam(ne::data::ftString, QStringLiteral("PORTA")).SetAsString(PortaManagerDemo(empresa));
            p.CreateParam(ne::data::ftFloat, QStringLiteral("EMPRESA")).SetAsFloat(empresa);
            db.ExecSQL(sql, p);
        }
    } else if (sql.contains(u":PASTA")) {
        ne::data::Params p;
        p.CreateParam(ne::data::ftString, QStringLiteral("PASTA")).SetAsString(pastaServicos);
        db.ExecSQL(sql, p);
    } else if (sql.contains(u":CERTIFICADO")) {
        ne::data::Params p;
        p.CreateParam(ne::data::ftString, QStringLiteral("CERTIFICADO")).SetAsString(certificado);
        p.CreateParam(ne::data::ftString, QStringLiteral("SENHA")).SetAsString(kSenhaCertificadoDemo);
        db.ExecSQL(sql, p);
    } else {
        db.ExecSQL(sql);
    }
}

} // namespace

void LigaDemoAosServicos(ne::data::Database& db, const QString& pastaServicos)
{
    const QString certificado = pastaServicos + QStringLiteral("/client.pfx");
    const QStringList comandos = ComandosDaCaixaDeEntrada() + ComandosDoCupomComoNFe() + ComandosDosParametros();
    db.InOneTransaction([&] {
        for (const QString& sql : comandos)
            ExecutaComandoDaDemo(db, sql, pastaServicos, certificado);
        CompletaNFeEmitidas(db, pastaServicos);
        CompletaCTeEmitidos(db, pastaServicos);
        CompletaMDFeEmitidos(db, pastaServicos);
        GuardaDFeImportadosRecebidos(db, pastaServicos);
    });
}

} // namespace ne::server
