// Both manager windows hand out the point of sale's coupon road: the native
// engine's window with the point of sale's own manager settings, the server
// window with the company's, each issuing demo coupons as NFC-e and NF-e
// through the manager server fake, the server window resolving one left in
// processing; the server window's tape kept on the coupon at its "Gravar".
#include "edoc/cupom/cupom_edoc.h"
#include "edoc/gerenciador_edoc.h"
#include "edoc/janelas/gerenciador_janela.h"
#include "empresa_no_servidor.h"

#include "platform/data/params.h"
#include "platform/ui/prompts.h"
#include "support/stand_in_db.h"
#include "support/ui_testing.h"

#include <gtest/gtest.h>

namespace ne::edoc::janelas {
namespace {

using cupom::TOrigemEnvio_Log;
using cupom::TTipoConexao;
using cupom::TTipoEnvioNFCe;

QString Situacao(data::Database& db, double id)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(id);
    return db.SelectRow(QStringLiteral("SELECT SITUACAO FROM VORNA_PDV.CUPOM WHERE ID_CUPOM = :ID"), params)[0].toString();
}

TEST(CupomJanelasTest, BothWindowsIssueACouponThroughTheirRoad)
{
    ui::App();
    RegistraJanelasEdoc();
    test::StandInDb standIn;
    data::Database& db = standIn.Db();
    cupom::TFormaEmissao normal{1, QStringLiteral("Normal"), {}};

    {
        // The point of sale's manager, as its own parameters name it.
        test::ManagerServidorFake pdv(QStringLiteral("11222333000181"), QStringLiteral("SERRA_AZUL"),
                                      QStringLiteral("demo"), QStringLiteral("demo"));
        data::Params params;
        params.CreateParam(data::ftString, QStringLiteral("H")).SetAsString(pdv.Host());
        params.CreateParam(data::ftString, QStringLiteral("P")).SetAsString(pdv.Porta());
        db.ExecSQL(QStringLiteral("UPDATE VORNA_PDV.PARAMETROS SET EDOC_HOST = :H, EDOC_PORTA = :P "
                                  "WHERE CODIGO_EMPRESA = 1"),
                   params);
        const auto g = CriaGerenciadorEdoc(0, 1);
        auto* nativa = dynamic_cast<TF_eDoc_Nativo*>(g.get());
        ASSERT_NE(nativa, nullptr) << "company 1 issues through the native engine as shipped";
        cupom::CupomEdoc& road = nativa->Cupom();
        EXPECT_TRUE(road.caminhoComponente);
        road.setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 1, TOrigemEnvio_Log::oeGerenciadoreDOC);
        EXPECT_TRUE(road.EnviarNFCe(8201, nativa->Log(), normal, TTipoEnvioNFCe::teNFCE));
        EXPECT_EQ(Situacao(db, 8201), QStringLiteral("A"));
        ASSERT_EQ(pdv.LotesNFe().size(), 1);
        EXPECT_EQ(pdv.LotesNFe().front().familia, QStringLiteral("nfce"));
        // A government purchase under the reform goes with the groups the
        // component path writes.
        EXPECT_TRUE(road.EnviarNFCe(8250, nativa->Log(), normal, TTipoEnvioNFCe::teNFCE));
        EXPECT_EQ(Situacao(db, 8250), QStringLiteral("A"));
        ASSERT_EQ(pdv.LotesNFe().size(), 2);
        for (const char* linha : {"tpEnteGov_B32=4", "CNPJ_G02=83250250000107", "CST_UB13=000", "vNFTot_W60=201.75"})
            EXPECT_TRUE(pdv.LotesNFe().back().linhas.contains(QString::fromLatin1(linha))) << linha;
        // Re-sent as an NF-e from the same window.
        EXPECT_TRUE(road.ReenviarNFCe(8203, nativa->Log(), normal, QStringLiteral("GERENTE"), TTipoEnvioNFCe::TeNFE, 0));
        EXPECT_EQ(Situacao(db, 8203), QStringLiteral("A"));
        ASSERT_EQ(pdv.LotesNFe().size(), 3);
        EXPECT_EQ(pdv.LotesNFe().back().familia, QStringLiteral("nfe"));
    }

    // The company on the manager server: the window's road takes its settings.
    teste::EmpresaNoServidor empresa(db);
    const auto g = CriaGerenciadorEdoc(0, 1);
    auto* servidor = dynamic_cast<TF_eDoc*>(g.get());
    ASSERT_NE(servidor, nullptr);
    cupom::CupomEdoc& road = servidor->Cupom();
    EXPECT_FALSE(road.caminhoComponente);
    road.setarParametrosEDocNFCe(1, TTipoConexao::tcBDE, 1, TOrigemEnvio_Log::oeGerenciadoreDOC);
    EXPECT_TRUE(road.ReenviarNFCe(8202, servidor->Log(), normal, QStringLiteral("GERENTE"), TTipoEnvioNFCe::TeNFE, 0));
    EXPECT_EQ(Situacao(db, 8202), QStringLiteral("A"));
    ASSERT_EQ(empresa.servidor.LotesNFe().size(), 1);
    EXPECT_EQ(empresa.servidor.LotesNFe().front().familia, QStringLiteral("nfe"));

    // A coupon left in processing, resolved from the window: in processing
    // when the server is asked first, authorised once resolved.
    data::Params chave;
    chave.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(8207);
    test::DocumentoManager pendente;
    pendente.chave =
        db.SelectRow(QStringLiteral("SELECT CHAVE_ACESSO FROM VORNA_PDV.CUPOM WHERE ID_CUPOM = :ID"), chave)[0].toString();
    pendente.protocolo = QStringLiteral("342260000008207");
    pendente.cupom = true;
    pendente.pendenteAte = 1;
    empresa.servidor.Adiciona(pendente);
    road.ResolverNFCe(8207, pendente.chave, servidor->Log(), TTipoEnvioNFCe::teNFCE);
    EXPECT_EQ(Situacao(db, 8207), QStringLiteral("A"));
    EXPECT_EQ(empresa.servidor.LotesNFe().size(), 1) << "a resolve sends nothing";

    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("ID")).SetAsFloat(8202);
    const QString antes =
        db.SelectRow(QStringLiteral("SELECT LOG_OPERACAO_VENDA FROM VORNA_PDV.CUPOM WHERE ID_CUPOM = :ID"), params)[0]
            .toString();
    EXPECT_TRUE(antes.isEmpty()) << "the manager window keeps its tape until Gravar";
    road.RegistrarLogNFCe(QStringLiteral("Gravar"), servidor->Log(), 8202, ui::LogColor::Black);
    const QString gravada =
        db.SelectRow(QStringLiteral("SELECT LOG_OPERACAO_VENDA FROM VORNA_PDV.CUPOM WHERE ID_CUPOM = :ID"), params)[0]
            .toString();
    EXPECT_TRUE(gravada.contains(QStringLiteral("   Autorizado o uso da NFe"))) << gravada.toStdString();
    EXPECT_FALSE(gravada.contains(QStringLiteral("s3nh@"))) << "no secret on the tape";
}

} // namespace
} // namespace ne::edoc::janelas
