/*
 * Works out the taxes and totals of a described NF-e or CT-e and writes its processed XML,
 * authorisation protocol included. A test fills NFeGerada or CTeGerado, passes it to XmlNFe or
 * XmlCTe, and can ask the same description for figures such as Icms or Parcelas to compare with
 * what was imported. The XML writers call those same methods, so document and expected value come
 * from one calculation. Computed money is rounded to the cent per item, and document totals add up
 * the rounded figures. The helpers in gerados_detalhe turn items and values into nested elements,
 * which the writers join in document order.
 */
#pragma once
// Processed NF-e 4.00 and CT-e 3.00/4.00 documents made from a description,
// with the figures an issuer's program would print on them (bases, taxes,
// totals to the cent) and a valid access key, so a test can compare what the
// import stored with what the document says, value by value.
#include "server/demo_documents.h"

#include "platform/util/decimal.h"

#include <QDate>
#include <QString>

#include <string>
#include <vector>

namespace ne::xml_import::testing {

inline Decimal Dec(const char* texto) { return Decimal::Parse(QString::fromLatin1(texto)); }
// Half up: 24.871 gives 24.87 and 2.345 gives 2.35. Rounding before summing keeps the totals equal
// to the sum of the printed lines.
inline Decimal Centavos(const Decimal& valor) { return valor.Round(2, RoundingMode::HalfUp); }
inline QString Txt(const Decimal& valor) { return valor.ToString(2); }

// ICMS of an NF-e item: the group and what it carries.
struct IcmsGerado {
    // Serves both as the element name and as the choice of which figures apply, so the spelling
    // must match exactly; a name that no branch tests for yields a group with only orig and the
    // code. It must not be null, since a std::string is built from it.
    const char* grupo;   // "ICMS00" ... "ICMS90", "ICMSSN101" ... "ICMSSN900"
    const char* codigo;  // CST (two digits) or CSOSN
    // Rates are percentages: 12 means 12%, and the formulas divide by 100.
    Decimal aliquota;    // pICMS (pCredSN for CSOSN 101)
    // The share taken off the base, not the share kept: 20 leaves 80% of it.
    Decimal reducao;     // pRedBC
    // BaseSt and St follow this rate whatever the group is, while the XML shows ST only in ICMS10,
    // ICMS70, ICMS90 and ICMSSN900. Set it only for those, or the note's total includes a tax that
    // the item does not show.
    Decimal aliquotaSt;  // pICMSST; 0: no ST
    Decimal mvaSt;       // pMVAST
    // Written as given and kept out of the totals, because this tax was withheld earlier in the
    // chain.
    Decimal baseRetida, aliquotaRetida, valorRetido;  // ICMS60 / CSOSN 500
};

struct ItemGerado {
    const char* cProd;
    Decimal quantidade, unitario;
    // Amounts for the whole line, not per unit. They enter the sums unrounded, so give them in
    // whole cents.
    Decimal desconto, frete, outras;
    IcmsGerado icms;
    Decimal aliquotaIpi;  // 0: IPINT
    Decimal aliquotaIbsUf, aliquotaIbsMun, aliquotaCbs;  // 0 each: no reform group

    // What the document states, worked out as the issuer does.
    Decimal Produtos() const { return Centavos(quantidade * unitario); }
    // Goods of 100.00 with a discount of 10.00 and freight of 5.00 give a base of 95.00, and IPI
    // at 10% is 9.50. The examples below go on with this item.
    Decimal BaseIpi() const { return Produtos() - desconto + frete + outras; }
    Decimal Ipi() const { return Centavos(BaseIpi() * aliquotaIpi / Decimal(100)); }
    bool TemBaseIcms() const
    {
        // The groups that state the issuer's own ICMS. Others get a zero base, and so a zero Icms,
        // even when aliquota is filled, as it is for the credit of ICMSSN101. Keep the list in
        // step with the branches that append proprio in gerados_detalhe::Icms.
        const std::string g = icms.grupo;
        return g == "ICMS00" || g == "ICMS10" || g == "ICMS20" || g == "ICMS51" || g == "ICMS70" || g == "ICMS90" ||
               g == "ICMSSN900";
    }
    Decimal BaseIcms() const
    {
        if (!TemBaseIcms())
            return Decimal();
        // IPI is not part of this base, although BaseSt includes it. A reducao of 20 turns 95.00
        // into 76.00, and at 12% Icms gives 9.12.
        const Decimal bruta = Produtos() - desconto + frete + outras;
        return Centavos(bruta - bruta * icms.reducao / Decimal(100));
    }
    Decimal Icms() const { return Centavos(BaseIcms() * icms.aliquota / Decimal(100)); }
    // The simplified regime's credit of CSOSN 101.
    Decimal CreditoSimples() const
    {
        // Taken on goods less discount, without freight or other charges: 90.00 at 2.5% gives
        // 2.25. The item shows it, but it does not reach the vICMS total, since Icms is zero for
        // this group.
        return std::string(icms.grupo) == "ICMSSN101" ? Centavos((Produtos() - desconto) * icms.aliquota / Decimal(100))
                                                      : Decimal();
    }
    Decimal BaseSt() const
    {
        if (icms.aliquotaSt.IsZero())
            return Decimal();
        // Starts from the full value, without icms.reducao, and adds the IPI before the margin:
        // with an mvaSt of 40, 95.00 plus 9.50 becomes 146.30.
        return Centavos((Produtos() - desconto + frete + outras + Ipi()) * (Decimal(100) + icms.mvaSt) / Decimal(100));
    }
    Decimal St() const
    {
        // Only what exceeds the issuer's own ICMS is charged: 146.30 at 17% is 24.87, less 9.12
        // leaves 15.75. Without the zero test, an item that has no ST would return its own ICMS as
        // a negative amount.
        return icms.aliquotaSt.IsZero() ? Decimal() : Centavos(BaseSt() * icms.aliquotaSt / Decimal(100)) - Icms();
    }
    // Freight and other charges stay out, unlike in BaseIpi, so the example item gives 90.00.
    Decimal BaseReforma() const { return Produtos() - desconto; }
    // State and municipal shares are rounded separately and vIBS is their sum. On a base of
    // 100.00, two rates of 0.125% give 0.13 each and 0.26 together, not 0.25.
    Decimal IbsUf() const { return Centavos(BaseReforma() * aliquotaIbsUf / Decimal(100)); }
    Decimal IbsMun() const { return Centavos(BaseReforma() * aliquotaIbsMun / Decimal(100)); }
    Decimal Cbs() const { return Centavos(BaseReforma() * aliquotaCbs / Decimal(100)); }
    // One non-zero rate is enough for the whole group; the remaining taxes are then written with
    // zeros.
    bool TemReforma() const { return !(aliquotaIbsUf.IsZero() && aliquotaIbsMun.IsZero() && aliquotaCbs.IsZero()); }
};

struct DuplicataGerada {
    const char* numero;
    int diasAposEmissao;
    // Parcelas applies this to any position, but only the first zero gets a remainder: a second
    // one right after it yields 0.00.
    Decimal valor;  // 0 on the last: what is left of the total
};

struct NFeGerada {
    qint64 numero;
    QString cnpjEmitente;
    int ufEmitente;  // IBGE code of the issuer's state
    QDate emissao;
    std::vector<ItemGerado> itens;
    std::vector<DuplicataGerada> duplicatas;

    // Starts from zero, so a note without items sums to zero. Adding rounded lines matters: three
    // lines of 0.335 count as 0.34 each and give 1.02, where rounding the sum would give 1.01.
    template <typename F>
    Decimal Soma(F&& valor) const
    {
        Decimal soma;
        for (const ItemGerado& item : itens)
            soma += valor(item);
        return soma;
    }
    Decimal Produtos() const { return Soma([](const ItemGerado& i) { return i.Produtos(); }); }
    Decimal Descontos() const { return Soma([](const ItemGerado& i) { return i.desconto; }); }
    Decimal Fretes() const { return Soma([](const ItemGerado& i) { return i.frete; }); }
    Decimal Outras() const { return Soma([](const ItemGerado& i) { return i.outras; }); }
    Decimal Ipi() const { return Soma([](const ItemGerado& i) { return i.Ipi(); }); }
    Decimal St() const { return Soma([](const ItemGerado& i) { return i.St(); }); }
    // Only IPI and ST come on top of the goods; ICMS, IBS and CBS are not added. The example item
    // without ST gives 100.00 - 10.00 + 5.00 + 9.50 = 104.50.
    Decimal Total() const { return Produtos() - Descontos() + Fretes() + Outras() + Ipi() + St(); }
    // Model 55 and series 1 are written again as mod and serie in XmlNFe. Change both places
    // together, or the key contradicts the document.
    QString Chave() const { return server::ChaveAcessoDemo(ufEmitente, emissao, cnpjEmitente, 55, 1, numero); }
    // The payables as the document bills them: due date and amount.
    std::vector<std::pair<QDate, Decimal>> Parcelas() const
    {
        std::vector<std::pair<QDate, Decimal>> parcelas;
        // A total of 100.00 with amounts 33.33, 33.33 and 0 gives 33.33, 33.33 and 33.34. If no
        // amount is zero, whatever the list leaves uncovered is not billed. One entry comes out
        // per duplicate, in the same order, and XmlNFe relies on that to pair them.
        Decimal resto = Total();
        for (const DuplicataGerada& d : duplicatas) {
            const Decimal valor = d.valor.IsZero() ? resto : d.valor;
            resto -= valor;
            parcelas.emplace_back(emissao.addDays(d.diasAposEmissao), valor);
        }
        return parcelas;
    }
};

namespace gerados_detalhe {

inline QString Tag(const char* nome, const QString& valor)
{
    // The two-argument arg fills both markers in one pass, so a percent sign inside valor is not
    // taken for a marker, as it could be with chained calls. Nothing is escaped, since valor may
    // itself be nested elements; plain text must come free of markup characters.
    return QStringLiteral("<%1>%2</%1>").arg(QString::fromLatin1(nome), valor);
}
// Money goes out at scale 2, while Tag4 serves the rates and quantities of the NF-e; unit prices
// call ToString(10) themselves. The CT-e writes its rates through this overload too.
inline QString Tag(const char* nome, const Decimal& valor) { return Tag(nome, Txt(valor)); }
inline QString Tag4(const char* nome, const Decimal& valor) { return Tag(nome, valor.ToString(4)); }

// Prepares the possible parts first and then appends those the group carries; a part that the
// group does not use is dropped.
inline QString Icms(const ItemGerado& item)
{
    const IcmsGerado& i = item.icms;
    const std::string g = i.grupo;
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // Groups of the simplified regime name their code CSOSN, the others CST.
    const bool simples = g.rfind("ICMSSN", 0) == 0;
    QString corpo = Tag("orig", QStringLiteral("0")) + Tag(simples ? "CSOSN" : "CST", QString::fromLatin1(i.codigo));
    const QString proprio = Tag("modBC", QStringLiteral("3")) +
                            (i.reducao.IsZero() ? QString() : Tag4("pRedBC", i.reducao)) +
                            Tag("vBC", item.BaseIcms()) + Tag4("pICMS", i.aliquota) + Tag("vICMS", item.Icms());
    // Empty without an ST rate, so ICMS90 and ICMSSN900 can be generated with or without ST.
    const QString st = i.aliquotaSt.IsZero()
                           ? QString()
                           : Tag("modBCST", QStringLiteral("4")) + Tag4("pMVAST", i.mvaSt) + Tag("vBCST", item.BaseSt()) +
                                 Tag4("pICMSST", i.aliquotaSt) + Tag("vICMSST", item.St());
    // The same amount fills vICMSSubstituto and vICMSSTRet, so the value alone cannot tell a test
    // which of the two was read.
    const QString retido = Tag("vBCSTRet", i.baseRetida) + Tag4("pST", i.aliquotaRetida) +
                           Tag("vICMSSubstituto", i.valorRetido) + Tag("vICMSSTRet", i.valorRetido);
    if (g == "ICMS00" || g == "ICMS20" || g == "ICMS51")
        corpo += proprio;
    else if (g == "ICMS10" || g == "ICMS70" || g == "ICMS90" || g == "ICMSSN900")
        corpo += proprio + st;
    else if (g == "ICMS60" || g == "ICMSSN500")
        corpo += retido;
    else if (g == "ICMSSN101")
        corpo += Tag4("pCredSN", i.aliquota) + Tag("vCredICMSSN", item.CreditoSimples());
    return QStringLiteral("<ICMS><%1>%2</%1></ICMS>").arg(QString::fromLatin1(i.grupo), corpo);
}

inline QString Ipi(const ItemGerado& item)
{
    // A zero rate selects IPINT, which has a CST but no base, rate or value.
    const QString grupo = item.aliquotaIpi.IsZero()
                              ? Tag("IPINT", Tag("CST", QStringLiteral("53")))
                              : Tag("IPITrib", Tag("CST", QStringLiteral("50")) + Tag("vBC", item.BaseIpi()) +
                                                   Tag4("pIPI", item.aliquotaIpi) + Tag("vIPI", item.Ipi()));
    return Tag("IPI", Tag("cEnq", QStringLiteral("999")) + grupo);
}

inline QString Reforma(const ItemGerado& item)
{
    // An empty string joins into imposto without leaving an empty IBSCBS element behind.
    if (!item.TemReforma())
        return {};
    const QString uf = Tag("gIBSUF", Tag4("pIBSUF", item.aliquotaIbsUf) + Tag("vIBSUF", item.IbsUf()));
    const QString mun = Tag("gIBSMun", Tag4("pIBSMun", item.aliquotaIbsMun) + Tag("vIBSMun", item.IbsMun()));
    const QString cbs = Tag("gCBS", Tag4("pCBS", item.aliquotaCbs) + Tag("vCBS", item.Cbs()));
    return Tag("IBSCBS", Tag("CST", QStringLiteral("000")) + Tag("cClassTrib", QStringLiteral("000001")) +
                             Tag("gIBSCBS", Tag("vBC", item.BaseReforma()) + uf + mun +
                                                Tag("vIBS", item.IbsUf() + item.IbsMun()) + cbs));
}

// raiz completes the element name and chaveTag names the key inside it, as in protNFe with chNFe.
// The version is fixed at 4.00 here, and XmlCTe replaces it with its own.
inline QString Protocolo(const char* raiz, const char* chaveTag, const QString& chave)
{
    return QStringLiteral("<prot%1 versao=\"4.00\"><infProt><tpAmb>1</tpAmb><verAplic>GERADOR</verAplic>"
                          "<%2>%3</%2><dhRecbto>%4T10:00:00-03:00</dhRecbto><nProt>135000000000001</nProt>"
                          "<cStat>100</cStat><xMotivo>Autorizado o uso</xMotivo></infProt></prot%1>")
        .arg(QString::fromLatin1(raiz), QString::fromLatin1(chaveTag), chave);
}

} // namespace gerados_detalhe

// The nfeProc of `nota`, addressed to `cnpjDestinatario`.
inline std::string XmlNFe(const NFeGerada& nota, const QString& cnpjDestinatario)
{
    using namespace gerados_detalhe;
    // Taken once and reused for the Id, cNF, cDV and the protocol, which have to agree.
    const QString chave = nota.Chave();
    QString dets;
    int n = 0;
    // NFeGerada has no method for these sums, so they are gathered while the items are written.
    // Goods, IPI, ST and the grand total come from nota.
    Decimal vBC, vICMS, vBCST, ibsUf, ibsMun, cbs, baseReforma;
    bool reforma = false;
    for (const ItemGerado& item : nota.itens) {
        // Freight, discount and other charges are left out when zero instead of written as 0.00,
        // so an importer also meets items without those elements.
        const QString prod =
            Tag("cProd", QString::fromLatin1(item.cProd)) + Tag("cEAN", QStringLiteral("SEM GTIN")) +
            Tag("xProd", QStringLiteral("PRODUTO ") + QString::fromLatin1(item.cProd)) +
            Tag("NCM", QStringLiteral("84099190")) + Tag("CFOP", QStringLiteral("5405")) + Tag("uCom", QStringLiteral("PC")) +
            Tag4("qCom", item.quantidade) + Tag("vUnCom", item.unitario.ToString(10)) + Tag("vProd", item.Produtos()) +
            Tag("cEANTrib", QStringLiteral("SEM GTIN")) + Tag("uTrib", QStringLiteral("PC")) + Tag4("qTrib", item.quantidade) +
            Tag("vUnTrib", item.unitario.ToString(10)) + (item.frete.IsZero() ? QString() : Tag("vFrete", item.frete)) +
            (item.desconto.IsZero() ? QString() : Tag("vDesc", item.desconto)) +
            (item.outras.IsZero() ? QString() : Tag("vOutro", item.outras)) + Tag("indTot", QStringLiteral("1"));
        // Each rate stands here twice, as the printed percentage and as the factor that computes
        // the value: 1.65 with 0.0165 and 7.60 with 0.076. Change them in pairs. A base of 90.00
        // gives 1.49 of PIS and 6.84 of COFINS.
        const QString imposto =
            Icms(item) + Ipi(item) +
            Tag("PIS", Tag("PISAliq", Tag("CST", QStringLiteral("02")) + Tag("vBC", item.Produtos() - item.desconto) +
                                          Tag4("pPIS", Dec("1.65")) +
                                          Tag("vPIS", Centavos((item.Produtos() - item.desconto) * Dec("0.0165"))))) +
            Tag("COFINS",
                Tag("COFINSAliq", Tag("CST", QStringLiteral("02")) + Tag("vBC", item.Produtos() - item.desconto) +
                                      Tag4("pCOFINS", Dec("7.60")) +
                                      Tag("vCOFINS", Centavos((item.Produtos() - item.desconto) * Dec("0.076"))))) +
            Reforma(item);
        // The first arg fills the lowest marker with the item number, counted from 1, and leaves
        // the other two for a single pass over prod and imposto.
        dets += QStringLiteral("<det nItem=\"%1\"><prod>%2</prod><imposto>%3</imposto></det>")
                    .arg(++n)
                    .arg(prod, imposto);
        vBC += item.BaseIcms();
        vICMS += item.Icms();
        vBCST += item.BaseSt();
        // One item with the reform group is enough for the note to carry IBSCBSTot; items without
        // it add nothing to its base.
        if (item.TemReforma()) {
            reforma = true;
            baseReforma += item.BaseReforma();
            ibsUf += item.IbsUf();
            ibsMun += item.IbsMun();
            cbs += item.Cbs();
        }
    }
    const QString icmsTot =
        Tag("vBC", vBC) + Tag("vICMS", vICMS) + Tag("vICMSDeson", Decimal()) + Tag("vFCP", Decimal()) +
        Tag("vBCST", vBCST) + Tag("vST", nota.St()) + Tag("vFCPST", Decimal()) + Tag("vFCPSTRet", Decimal()) +
        Tag("vProd", nota.Produtos()) + Tag("vFrete", nota.Fretes()) + Tag("vSeg", Decimal()) +
        Tag("vDesc", nota.Descontos()) + Tag("vII", Decimal()) + Tag("vIPI", nota.Ipi()) + Tag("vIPIDevol", Decimal()) +
        Tag("vPIS", Decimal()) + Tag("vCOFINS", Decimal()) + Tag("vOutro", nota.Outras()) + Tag("vNF", nota.Total());
    const QString totalReforma =
        reforma ? Tag("IBSCBSTot", Tag("vBCIBSCBS", baseReforma) +
                                       Tag("gIBS", Tag("gIBSUF", Tag("vDif", Decimal()) + Tag("vDevTrib", Decimal()) +
                                                                     Tag("vIBSUF", ibsUf)) +
                                                       Tag("gIBSMun", Tag("vDif", Decimal()) + Tag("vDevTrib", Decimal()) +
                                                                          Tag("vIBSMun", ibsMun)) +
                                                       Tag("vIBS", ibsUf + ibsMun) + Tag("vCredPres", Decimal()) +
                                                       Tag("vCredPresCondSus", Decimal())) +
                                       Tag("gCBS", Tag("vDif", Decimal()) + Tag("vDevTrib", Decimal()) +
                                                       Tag("vCBS", cbs) + Tag("vCredPres", Decimal()) +
                                                       Tag("vCredPresCondSus", Decimal())))
                : QString();
    QString dups;
    int d = 0;
    // The date and amount come from Parcelas and the number from duplicatas, so d must advance
    // once per entry.
    for (const auto& [vencimento, valor] : nota.Parcelas())
        dups += Tag("dup", Tag("nDup", QString::fromLatin1(nota.duplicatas[d++].numero)) +
                               Tag("dVenc", vencimento.toString(Qt::ISODate)) + Tag("vDup", valor));
    // Without duplicates there is no cobr at all, so a generated NF-e cannot carry a bill alone,
    // as a CT-e can.
    const QString cobr =
        nota.duplicatas.empty()
            ? QString()
            : Tag("cobr", Tag("fat", Tag("nFat", QString::number(nota.numero)) + Tag("vOrig", nota.Total()) +
                                         Tag("vDesc", Decimal()) + Tag("vLiq", nota.Total())) +
                              dups);
    const QString emissao = nota.emissao.toString(Qt::ISODate);
    // State, month, CNPJ, model, series, number and emission type fill the first 35 of the key's
    // 44 digits. The next eight are therefore cNF, and the last one is the check digit cDV.
    const QString ide =
        Tag("cUF", QString::number(nota.ufEmitente)) + Tag("cNF", chave.mid(35, 8)) +
        Tag("natOp", QStringLiteral("VENDA")) + Tag("mod", QStringLiteral("55")) + Tag("serie", QStringLiteral("1")) +
        Tag("nNF", QString::number(nota.numero)) + Tag("dhEmi", emissao + QStringLiteral("T08:00:00-03:00")) +
        Tag("tpNF", QStringLiteral("1")) + Tag("idDest", QStringLiteral("1")) + Tag("cMunFG", QStringLiteral("4202404")) +
        Tag("tpImp", QStringLiteral("1")) + Tag("tpEmis", QStringLiteral("1")) + Tag("cDV", chave.right(1)) +
        Tag("tpAmb", QStringLiteral("1")) + Tag("finNFe", QStringLiteral("1")) + Tag("indFinal", QStringLiteral("0")) +
        Tag("indPres", QStringLiteral("9")) + Tag("procEmi", QStringLiteral("0")) + Tag("verProc", QStringLiteral("GERADOR"));
    // arg applies to the opening literal alone, before anything is appended, so item text is not
    // scanned for markers. DocumentosForjados finds the issuer by a CNPJ directly after emit
    // opens, so keep it first there.
    const QString texto =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
                       "versao=\"4.00\"><NFe><infNFe Id=\"NFe%1\" versao=\"4.00\">")
            .arg(chave) +
        Tag("ide", ide) +
        Tag("emit", Tag("CNPJ", nota.cnpjEmitente) + Tag("xNome", QStringLiteral("EMITENTE GERADO")) +
                        Tag("enderEmit", Tag("UF", QStringLiteral("SC"))) + Tag("IE", QStringLiteral("250000001")) +
                        Tag("CRT", QStringLiteral("3"))) +
        Tag("dest", Tag("CNPJ", cnpjDestinatario) + Tag("xNome", QStringLiteral("DESTINATARIO"))) + dets +
        Tag("total", Tag("ICMSTot", icmsTot) + totalReforma) +
        Tag("transp", Tag("modFrete", QStringLiteral("0")) +
                          Tag("vol", Tag("qVol", QStringLiteral("1")) + Tag("esp", QStringLiteral("CAIXA")) +
                                         Tag("pesoL", QStringLiteral("10.000")) + Tag("pesoB", QStringLiteral("11.000")))) +
        cobr + QStringLiteral("</infNFe></NFe>") + Protocolo("NFe", "chNFe", chave) + QStringLiteral("</nfeProc>");
    return texto.toStdString();
}

// A CT-e: its service value, its ICMS group and its billing.
struct CTeGerado {
    // Written on cteProc and infCte and also put into the protocol, so the three agree.
    const char* versao;  // "3.00" or "4.00"
    qint64 numero;
    QString cnpjEmitente;
    int ufEmitente;
    QDate emissao;
    Decimal valor;   // vTPrest
    const char* grupo;  // "ICMS00", "ICMS20", "ICMS45", "ICMS60", "ICMS90"
    const char* cst;
    Decimal aliquota, reducao;
    Decimal baseRetida, aliquotaRetida, valorRetido;  // ICMS60
    // Set without duplicates, it still yields one payable. Duplicates without it give a cobr
    // holding only dup.
    bool fatura;  // cobr/fat
    std::vector<DuplicataGerada> duplicatas;

    bool TemBase() const
    {
        // ICMS45 and ICMS60 get a zero base and so a zero Icms; the withheld figures of ICMS60 are
        // taken from its fields.
        const std::string g = grupo;
        return g == "ICMS00" || g == "ICMS20" || g == "ICMS90";
    }
    // A service of 221.19 without reduction keeps its value as base, and at 12% Icms rounds
    // 26.5428 to 26.54.
    Decimal Base() const { return TemBase() ? Centavos(valor - valor * reducao / Decimal(100)) : Decimal(); }
    Decimal Icms() const { return Centavos(Base() * aliquota / Decimal(100)); }
    // Model 57 and series 1 must match the mod and serie that XmlCTe writes.
    QString Chave() const { return server::ChaveAcessoDemo(ufEmitente, emissao, cnpjEmitente, 57, 1, numero); }
    std::vector<std::pair<QDate, Decimal>> Parcelas() const
    {
        std::vector<std::pair<QDate, Decimal>> parcelas;
        // Same remainder rule as in NFeGerada, here over the service value.
        Decimal resto = valor;
        for (const DuplicataGerada& d : duplicatas) {
            const Decimal v = d.valor.IsZero() ? resto : d.valor;
            resto -= v;
            parcelas.emplace_back(emissao.addDays(d.diasAposEmissao), v);
        }
        // A bill without duplicates is due on the emission date.
        if (parcelas.empty() && fatura)
            parcelas.emplace_back(emissao, valor);
        return parcelas;
    }
};

// cnpjTomador is written as the CNPJ of dest, and the toma value 3 in ide names the recipient as
// the one who pays, so the two must change together.
inline std::string XmlCTe(const CTeGerado& cte, const QString& cnpjTomador)
{
    using namespace gerados_detalhe;
    const QString chave = cte.Chave();
    const QString versao = QString::fromLatin1(cte.versao);
    const std::string g = cte.grupo;
    // ICMS45 keeps the CST alone. ICMS20 and ICMS90 write pRedBC even when it is zero, where the
    // NF-e leaves it out.
    QString icms = Tag("CST", QString::fromLatin1(cte.cst));
    if (g == "ICMS00")
        icms += Tag("vBC", cte.Base()) + Tag("pICMS", cte.aliquota) + Tag("vICMS", cte.Icms());
    else if (g == "ICMS20" || g == "ICMS90")
        icms += Tag("pRedBC", cte.reducao) + Tag("vBC", cte.Base()) + Tag("pICMS", cte.aliquota) + Tag("vICMS", cte.Icms());
    else if (g == "ICMS60")
        icms += Tag("vBCSTRet", cte.baseRetida) + Tag("vICMSSTRet", cte.valorRetido) +
                Tag("pICMSSTRet", cte.aliquotaRetida) + Tag("vCred", Decimal());
    QString cobr;
    if (cte.fatura || !cte.duplicatas.empty()) {
        if (cte.fatura)
            cobr += Tag("fat", Tag("nFat", QString::number(cte.numero)) + Tag("vOrig", cte.valor) +
                                   Tag("vDesc", Decimal()) + Tag("vLiq", cte.valor));
        const auto parcelas = cte.Parcelas();
        // Runs over duplicatas, not parcelas: a bill without duplicates has one implied payable,
        // which gets no dup and would index past the end of the empty duplicatas.
        for (std::size_t i = 0; i < cte.duplicatas.size(); ++i)
            cobr += Tag("dup", Tag("nDup", QString::fromLatin1(cte.duplicatas[i].numero)) +
                                   Tag("dVenc", parcelas[i].first.toString(Qt::ISODate)) +
                                   Tag("vDup", parcelas[i].second));
        cobr = Tag("cobr", cobr);
    }
    const QString ide =
        Tag("cUF", QString::number(cte.ufEmitente)) + Tag("cCT", chave.mid(35, 8)) + Tag("CFOP", QStringLiteral("5353")) +
        Tag("natOp", QStringLiteral("PRESTACAO DE SERVICO DE TRANSPORTE")) + Tag("mod", QStringLiteral("57")) +
        Tag("serie", QStringLiteral("1")) + Tag("nCT", QString::number(cte.numero)) +
        Tag("dhEmi", cte.emissao.toString(Qt::ISODate) + QStringLiteral("T08:00:00-03:00")) +
        Tag("tpImp", QStringLiteral("1")) + Tag("tpEmis", QStringLiteral("1")) + Tag("cDV", chave.right(1)) +
        Tag("tpAmb", QStringLiteral("1")) + Tag("tpCTe", QStringLiteral("0")) + Tag("procEmi", QStringLiteral("0")) +
        Tag("verProc", QStringLiteral("GERADOR")) + Tag("cMunEnv", QStringLiteral("4205407")) +
        Tag("xMunEnv", QStringLiteral("FLORIANOPOLIS")) + Tag("UFEnv", QStringLiteral("SC")) +
        Tag("modal", QStringLiteral("01")) + Tag("tpServ", QStringLiteral("0")) + Tag("cMunIni", QStringLiteral("4205407")) +
        Tag("xMunIni", QStringLiteral("FLORIANOPOLIS")) + Tag("UFIni", QStringLiteral("SC")) +
        Tag("cMunFim", QStringLiteral("4205407")) + Tag("xMunFim", QStringLiteral("FLORIANOPOLIS")) +
        Tag("UFFim", QStringLiteral("SC")) + Tag("retira", QStringLiteral("1")) + Tag("indIEToma", QStringLiteral("1")) +
        Tag("toma3", Tag("toma", QStringLiteral("3")));
    // The group name becomes the element inside ICMS, so it must be a valid tag name. Replacing
    // 4.00 in the protocol changes its versao attribute alone, as no other text there contains
    // that sequence.
    const QString texto =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\" "
                       "versao=\"%1\"><CTe><infCte Id=\"CTe%2\" versao=\"%1\">")
            .arg(versao, chave) +
        Tag("ide", ide) +
        Tag("emit", Tag("CNPJ", cte.cnpjEmitente) + Tag("IE", QStringLiteral("250000002")) +
                        Tag("xNome", QStringLiteral("TRANSPORTADOR GERADO")) +
                        Tag("enderEmit", Tag("UF", QStringLiteral("SC")))) +
        Tag("rem", Tag("CNPJ", QStringLiteral("75277525000178")) + Tag("xNome", QStringLiteral("REMETENTE"))) +
        Tag("dest", Tag("CNPJ", cnpjTomador) + Tag("xNome", QStringLiteral("DESTINATARIO"))) +
        Tag("vPrest", Tag("vTPrest", cte.valor) + Tag("vRec", cte.valor) +
                          Tag("Comp", Tag("xNome", QStringLiteral("FRETE VALOR")) + Tag("vComp", cte.valor))) +
        Tag("imp", Tag("ICMS", Tag(cte.grupo, icms))) +
        Tag("infCTeNorm", Tag("infCarga", Tag("vCarga", QStringLiteral("1000.00")) +
                                              Tag("proPred", QStringLiteral("CARGA GERAL"))) +
                              cobr) +
        QStringLiteral("</infCte></CTe>") + Protocolo("CTe", "chCTe", chave).replace(QStringLiteral("4.00"), versao) +
        QStringLiteral("</cteProc>");
    return texto.toStdString();
}

} // namespace ne::xml_import::testing
