#pragma once
// The notes of the engine's test lots, written as the roads write their TX2.
#include "edoc/nativo/escritor_nfe.h"
#include "fakes/test_pki.h"
#include "platform/net/client_certificate.h"
#include "platform/net/sefaz_client.h"

#include <QStringList>

#include <memory>

#include <vector>

namespace ne::edoc::nativo {

struct ItemDeTeste {
    QStringList icms;    // "CST_N12=00" ... (orig is added)
    QString cstPisCofins;
};

// One note of the fixture lot as the roads write it; its key computed from
// its own fields unless `chave` is given.
inline QStringList NotaTX2(int numero, int crt, const std::vector<ItemDeTeste>& itens, const QStringList& referencia,
                    const QString& serie = "1", const QString& chave = {}, const QString& tpEmis = "1")
{
    const QString cnpj = QString::fromLatin1(test::TestPki::Get().cnpj.toLatin1()).rightJustified(14, '0');
    const QString cNF = QStringLiteral("%1").arg(10000000 + numero);
    QString chave43 = QStringLiteral("42") + "2612" + cnpj + "55" + QStringLiteral("%1").arg(serie.toInt(), 3, 10, QChar('0')) +
                      QStringLiteral("%1").arg(numero, 9, 10, QChar('0')) + tpEmis + cNF;
    const QString cDV = QString::number(DigitoVerificadorChave(chave43));
    const QString id = "NFe" + (chave.isEmpty() ? chave43 + cDV : chave);
    QStringList l{"INCLUIR", "versao_A02=4.00", "ID_A03=" + id, "cUF_B02=42", "cNF_B03=" + cNF,
                  "natOp_B04=VENDA", "mod_B06=55", "serie_B07=" + serie, "nNF_B08=" + QString::number(numero),
                  "dhEmi_B09=2026-12-10T10:00:00-03:00", "tpNF_B11=1", "idDest_B11a=1", "cMunFG_B12=4205407",
                  "tpImp_B21=1", "tpEmis_B22=" + tpEmis, "cDV_B23=" + cDV, "tpAmb_B24=2", "finNFe_B25=1",
                  "indFinal_B25a=1", "indPres_B25b=1", "INDINTERMED_B25C=1", "procEmi_B26=0",
                  "verProc_B27=ne 1.0", "CNPJ_C02=" + cnpj, "xNome_C03=Frigorífico Teste", "xLgr_C06=Rua A",
                  "nro_C07=10", "xBairro_C09=Centro", "cMun_C10=4205407", "xMun_C11=Florianopolis", "UF_C12=SC", "CEP_C13=88010000",
                  "IE_C17=255000001", "CRT_C21=" + QString::number(crt), "CNPJ_E02=11222333000181",
                  "xNome_E04=NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL", "xLgr_E06=Rua B", "nro_E07=20", "xBairro_E09=Centro",
                  "cMun_E10=4205407", "xMun_E11=Florianopolis", "UF_E12=SC", "indIEDest_E16a=9"};
    if (tpEmis != u"1")  // a contingency says when it began and why
        l << "dhCont_B28=2026-12-10T09:00:00-03:00" << "xJust_B29=SEFAZ do estado fora do ar desde as nove horas";
    const int n = int(itens.size());
    // The totals are the items' sums, as the authorisers check them: each
    // item is 10.00, its ICMS as its group states it, its PIS and COFINS at
    // their rates.
    const auto soma = [&](const QString& campo) {
        qint64 centavos = 0;
        for (const ItemDeTeste& item : itens)
            for (const QString& linha : item.icms)
                if (linha.startsWith(campo + u'='))
                    centavos += qRound64(linha.section(u'=', 1).toDouble() * 100);
        return centavos;
    };
    qint64 pis = 0;
    qint64 cofins = 0;
    for (const ItemDeTeste& item : itens) {
        const bool aliquota = item.cstPisCofins == "01" || item.cstPisCofins == "49" || item.cstPisCofins == "99";
        pis += aliquota ? 7 : item.cstPisCofins == "03" ? 1 : 0;
        cofins += aliquota ? 30 : item.cstPisCofins == "03" ? 1 : 0;
    }
    const auto valor = [](qint64 centavos) { return QString::number(double(centavos) / 100.0, 'f', 2); };
    const qint64 vST = soma(QStringLiteral("vICMSST_N23"));
    l << "vBC_W03=" + valor(soma(QStringLiteral("vBC_N15"))) << "vICMS_W04=" + valor(soma(QStringLiteral("vICMS_N17")))
      << "vICMSDeson_W04a=0.00" << "vFCP_W04h=0.00" << "vBCST_W05=" + valor(soma(QStringLiteral("vBCST_N21")))
      << "vST_W06=" + valor(vST) << "vFCPST_W06a=0.00" << "vFCPSTRet_W06b=0.00"
      << QStringLiteral("vProd_W07=%1.00").arg(10 * n) << "vFrete_W08=0.00" << "vSeg_W09=0.00" << "vDesc_W10=0.00"
      << "vII_W11=0.00" << "vIPI_W12=0.00" << "vIPIDevol_W12a=0.00" << "vPIS_W13=" + valor(pis)
      << "vCOFINS_W14=" + valor(cofins) << "vOutro_W15=0.00" << "vNF_W16=" + valor(1000 * n + vST) << "modFrete_X02=9";
    l << "INCLUIRCOBRANCA" << "nFat_Y03=F1" << "vOrig_Y04=10.00" << "vLiq_Y06=10.00" << "SALVARCOBRANCA"
      << "INCLUIRCOBRANCA" << "nDup_Y08=001" << "dVenc_Y09=2027-01-10" << "vDup_Y10=10.00" << "SALVARCOBRANCA";
    l << "INCLUIRPARTE=OBSCONT" << "xCampo_Z05=Lote" << "xTexto_Z06=L-77" << "SALVARPARTE=OBSCONT"
      << "INCLUIRPARTE=OBSCONT" << "xCampo_Z05=GTA" << "xTexto_Z06=G-12" << "SALVARPARTE=OBSCONT";
    for (int i = 0; i < n; ++i) {
        l << "INCLUIRITEM" << "nItem_H02=" + QString::number(i + 1) << "cProd_I02=" + QString::number(100 + i)
          << "cEAN_I03=SEM GTIN" << "xProd_I04=Carne bovina" << "NCM_I05=02013000" << "CFOP_I08=5102"
          << "uCom_I09=KG" << "qCom_I10=1.0000" << "vUnCom_I10a=10.0000000000" << "vProd_I11=10.00"
          << "cEANTrib_I12=SEM GTIN" << "uTrib_I13=KG" << "qTrib_I14=1.0000" << "vUnTrib_I14a=10.0000000000"
          << "indTot_I17b=1" << "orig_N11=0";
        l << itens[size_t(i)].icms;
        const QString cst = itens[size_t(i)].cstPisCofins;
        l << "CST_Q06=" + cst << "CST_S06=" + cst;
        if (cst == "01" || cst == "49" || cst == "99")
            l << "vBC_Q07=10.00" << "pPIS_Q08=0.6500" << "vBC_S07=10.00" << "pCOFINS_S08=3.0000" << "vPIS_Q09=0.07"
              << "vCOFINS_S11=0.30";
        else if (cst == "03")
            l << "qBCProd_Q10=1.0000" << "vAliqProd_Q11=0.0100" << "qBCProd_S09=1.0000" << "vAliqProd_S10=0.0100"
              << "vPIS_Q09=0.01" << "vCOFINS_S11=0.01";
        else if (cst != "04")
            l << "vPIS_Q09=0.00" << "vCOFINS_S11=0.00";
        l << "SALVARITEM";
    }
    l << referencia;
    l << "INCLUIRPARTE=YA" << "TPAG_YA02=03" << "VPAG_YA03=" + valor(1000 * n + vST)
      << "tpIntegra_YA04a=2" << "tBand_YA06=01" << "SALVARPARTE=YA";
    l << "INCLUIRPARTE=YB" << "CNPJ_YB02=99888777000100" << "idCadIntTran_YB03=loja-1" << "SALVARPARTE=YB";
    l << "EmailDestinatario=compras@destino.com.br" << "SALVAR";
    return l;
}

// One coupon of the test company as the point of sale writes it: model 65,
// the consumer receipt print, `itens` items, the key with the emission
// type's digit and named "NFCE..." as the point of sale names it.
inline QStringList CupomTX2(int numero, const QString& tpEmis = "1", int itens = 1);

inline const QStringList kIcmsNormal00{"CST_N12=00", "modBC_N13=3", "vBC_N15=10.00", "pICMS_N16=17.00", "vICMS_N17=1.70"};

inline QStringList CupomTX2(int numero, const QString& tpEmis, int itens)
{
    const QString cnpj = QString::fromLatin1(test::TestPki::Get().cnpj.toLatin1()).rightJustified(14, '0');
    const QString cNF = QString::number(20000000 + numero);
    const QString chave43 = "422612" + cnpj + "65001" + QStringLiteral("%1").arg(numero, 9, 10, QChar('0')) + tpEmis + cNF;
    const QString cDV = QString::number(DigitoVerificadorChave(chave43));
    QStringList linhas = NotaTX2(numero, 3, std::vector<ItemDeTeste>(size_t(itens), {kIcmsNormal00, "01"}), {}, "1",
                                 chave43 + cDV, tpEmis);
    // A coupon bills nothing: it is paid at the counter.
    for (qsizetype inicio; (inicio = linhas.indexOf(QStringLiteral("INCLUIRCOBRANCA"))) >= 0;)
        linhas.remove(inicio, linhas.indexOf(QStringLiteral("SALVARCOBRANCA"), inicio) - inicio + 1);
    // In homologation the first item carries the environment's name.
    if (const qsizetype primeiro = linhas.indexOf(QStringLiteral("xProd_I04=Carne bovina")); primeiro >= 0)
        linhas[primeiro] = QStringLiteral("xProd_I04=NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
    for (QString& l : linhas) {
        if (l == u"mod_B06=55")
            l = QStringLiteral("mod_B06=65");
        else if (l == u"tpImp_B21=1")
            l = QStringLiteral("tpImp_B21=4");
        else if (l.startsWith(u"cNF_B03="))
            l = "cNF_B03=" + cNF;
        else if (l.startsWith(u"cDV_B23="))
            l = "cDV_B23=" + cDV;
        else if (l.startsWith(u"ID_A03="))
            l = "ID_A03=NFCE" + chave43 + cDV;
    }
    return QStringList{"NumLote=1", "Formato=tx2"} + linhas;
}

// The engine's settings as the test company's: Santa Catarina, the test
// certificate, which also signs, and the loopback SEFAZ's authority.
inline net::ConfiguracaoSefaz ConfiguracaoDeTeste(int tempoTotalMs = 20000)
{
    net::ConfiguracaoSefaz c;
    c.uf = QStringLiteral("SC");
    c.codigoUf = QStringLiteral("42");
    c.cnpj = test::TestPki::Get().cnpj;
    c.certificado = std::make_shared<net::ClientCertificate>(
        net::ClientCertificate::Load(test::TestPki::Get().clientPfx, test::TestPki::Get().password));
    c.https.caBundle = test::TestPki::Get().caPem;
    c.https.connectTimeoutMs = 15000;
    c.https.totalTimeoutMs = tempoTotalMs;
    return c;
}

} // namespace ne::edoc::nativo
