// The manager factory by the company's MENSAGEIRO, the company's settings as
// a value, and the fiscal components' set-up from their ini files and from a
// carrier's registration.
#include "edoc/componentes_fiscais.h"
#include "edoc/nativo/motor_nfe.h"
#include "edoc/gerenciador_edoc.h"
#include "edoc/manager_cliente.h"

#include "fakes/test_pki.h"
#include "gerenciador_gravado.h"
#include "support/sql_values.h"
#include "support/stand_in_db.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/net/net_error.h"

#include <gtest/gtest.h>

namespace ne::edoc {
namespace {

// What the set-up set, in order.
class ComponenteGravado final : public IComponenteFiscal {
public:
    void SetAtualizarArquivoServidores(bool a) override { passos << QStringLiteral("atualizar=%1").arg(a); }
    void LoadConfig(const QString& ini) override { passos << QStringLiteral("ini=") + QFileInfo(ini).fileName(); }
    void SetCNPJ(const QString& v) override { passos << QStringLiteral("cnpj=") + v; }
    void SetUF(const QString& v) override { passos << QStringLiteral("uf=") + v; }
    void SetCaminhoCertificado(const QString& v) override { passos << QStringLiteral("certificado=") + v; }
    void SetSenhaCertificado(const QString& v) override { passos << QStringLiteral("senha=") + v; }
    void SetLogotipoEmitente(const QString& v) override { passos << QStringLiteral("logo=") + v; }
    QStringList passos;
};

class GerenciadorEdocTest : public ::testing::Test {
protected:
    void Mensageiro(const QString& valor)
    {
        data::Params params;
        params.CreateParam(data::ftString, QStringLiteral("M")).SetAsString(valor);
        db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET MENSAGEIRO = :M WHERE CODIGO_EMPRESA = 1"), params);
    }
    static QString Arquivo(const QDir& pasta, const QString& nome)
    {
        QFile f(pasta.filePath(nome));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Geral]\n");
        return f.fileName();
    }

    test::StandInDb standIn;
    data::Database& db = standIn.Db();
};

TEST_F(GerenciadorEdocTest, OnlyAnExactMTakesTheManagerServer)
{
    EXPECT_THROW(
        {
            try {
                CriaGerenciadorEdoc(0, 1);
            } catch (const core::EFuncaoIndisponivel& e) {
                EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Função não disponível: ")));
                throw;
            }
        },
        core::EFuncaoIndisponivel)
        << "no manager registered yet";

    const testing::RegistroFabricaGravada servidor(kGerenciadorServidor);
    const testing::RegistroFabricaGravada componentes(kGerenciadorComponentes);
    const std::vector<std::pair<QString, QString>> casos{
        {QStringLiteral("M"), kGerenciadorServidor},
        {QStringLiteral("m"), kGerenciadorComponentes},
        {QStringLiteral(" M"), kGerenciadorComponentes},
        {QStringLiteral("N"), kGerenciadorComponentes},
        {QString(), kGerenciadorComponentes},
    };
    for (const auto& [valor, road] : casos) {
        Mensageiro(valor);
        servidor.fabrica->visto.road.clear();
        componentes.fabrica->visto.road.clear();
        EXPECT_EQ(CriaGerenciadorEdoc(0, 1)->gerenciarNFe(5).id_nota, 5);
        EXPECT_EQ((road == kGerenciadorServidor ? servidor : componentes).fabrica->visto.road, road)
            << valor.toStdString();
        EXPECT_TRUE((road == kGerenciadorServidor ? componentes : servidor).fabrica->visto.road.isEmpty());
    }
    EXPECT_EQ(servidor.fabrica->visto.parametros.cnpj, QStringLiteral("11222333000181"));
    EXPECT_EQ(servidor.fabrica->visto.parametros.uf, QStringLiteral("SC"));
    EXPECT_EQ(servidor.fabrica->visto.parametros.fusoHorario, QStringLiteral("-03:00"));
    EXPECT_EQ(RetornaMensageiro(1), QString()) << "the last case stored none";

    // A company without e-document settings takes the components with
    // empty settings.
    componentes.fabrica->visto.road.clear();
    CriaGerenciadorEdoc(0, 77);
    EXPECT_EQ(componentes.fabrica->visto.road, kGerenciadorComponentes);
    EXPECT_FALSE(componentes.fabrica->visto.parametros.cadastrado);
    EXPECT_TRUE(componentes.fabrica->visto.parametros.cnpj.isEmpty());
    EXPECT_TRUE(RetornaMensageiro(77).isEmpty());
}

TEST_F(GerenciadorEdocTest, TheCompanysComponentsComeFromTheIniBesideTheHost)
{
    QTemporaryDir pasta;
    db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET CAMINHO_CERTIFICADO = '/cert/empresa.pfx', "
                              "SENHA_CERTIFICADO = 'segredo', ARQUIVO_LOGO = '/img/logo.png' WHERE CODIGO_EMPRESA = 1"));
    const ParametrosEdoc parametros = CarregaParametrosEdoc(1);
    EXPECT_EQ(parametros.caminhoCertificado, QStringLiteral("/cert/empresa.pfx"));

    ComponenteGravado semIni;
    EXPECT_FALSE(ConfiguraComponente(semIni, TipoComponente::CTe, parametros, 0, pasta.path()));
    EXPECT_TRUE(semIni.passos.isEmpty()) << "no cteConfig.ini: the component stays as created";

    Arquivo(QDir(pasta.path()), QStringLiteral("nfeConfig.ini"));
    ComponenteGravado nfe;
    EXPECT_TRUE(ConfiguraComponente(nfe, TipoComponente::NFe, parametros, 0, pasta.path()));
    EXPECT_EQ(nfe.passos, (QStringList{QStringLiteral("atualizar=0"), QStringLiteral("ini=nfeConfig.ini"),
                                       QStringLiteral("cnpj=11222333000181"), QStringLiteral("uf=SC"),
                                       QStringLiteral("certificado=/cert/empresa.pfx"),
                                       QStringLiteral("senha=segredo"), QStringLiteral("logo=/img/logo.png")}));
}

TEST_F(GerenciadorEdocTest, ACarrierNeedsItsCertificateAndBothIniPaths)
{
    QTemporaryDir pasta;
    const QDir dir(pasta.path());
    const QString iniCTe = Arquivo(dir, QStringLiteral("transp_cte.ini"));
    const QString iniMDFe = Arquivo(dir, QStringLiteral("transp_mdfe.ini"));
    const ParametrosEdoc parametros = CarregaParametrosEdoc(1);
    const auto registro = [&](const QString& certificado, const QString& senha, const QString& cte,
                              const QString& mdfe) {
        data::Params params;
        params.CreateParam(data::ftString, QStringLiteral("C")).SetAsString(certificado);
        params.CreateParam(data::ftString, QStringLiteral("S")).SetAsString(senha);
        params.CreateParam(data::ftString, QStringLiteral("I")).SetAsString(cte);
        params.CreateParam(data::ftString, QStringLiteral("M")).SetAsString(mdfe);
        db.ExecSQL(QStringLiteral("UPDATE VORNA_VEN.TRANSPORTADORA SET CAMINHO_CERTIFICADO = :C, "
                                  "SENHA_CERTIFICADO = :S, CAMINHO_INI_CTE = :I, CAMINHO_INI_MDFE = :M "
                                  "WHERE SEQUENCIAL_TRANSPORTADORA = 1"),
                   params);
    };
    const QString cadastro =
        QStringLiteral(" no Cadastro de Entidades - Transportadora - Aba Documentos Eletrônicos - Configurações");
    const auto falha = [&](TipoComponente tipo, int transportadora) {
        ComponenteGravado c;
        try {
            ConfiguraComponente(c, tipo, parametros, transportadora, pasta.path());
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(c.passos.isEmpty());
            return QString::fromUtf8(e.what());
        }
        return QString();
    };
    registro(QStringLiteral("/c.pfx"), QStringLiteral("x"), QStringLiteral("  "), iniMDFe);
    EXPECT_EQ(falha(TipoComponente::MDFe, 1), QStringLiteral("Atenção! Caminho INI CT-e  não Informado") + cadastro)
        << "the MDF-e checks the CT-e path too";
    registro(QStringLiteral(" "), QStringLiteral(""), iniCTe, iniMDFe);
    EXPECT_EQ(falha(TipoComponente::CTe, 1), QStringLiteral("Atenção! Caminho do Certificado não Informado") + cadastro);
    registro(QStringLiteral("/c.pfx"), QString(), iniCTe, iniMDFe);
    EXPECT_EQ(falha(TipoComponente::CTe, 1), QStringLiteral("Atenção! Senha do Certificado não Informada") + cadastro);
    registro(QStringLiteral("/c.pfx"), QStringLiteral("x"), iniCTe, QString());
    EXPECT_EQ(falha(TipoComponente::CTe, 1), QStringLiteral("Atenção! Caminho INI MDF-e  não Informado") + cadastro);
    EXPECT_EQ(falha(TipoComponente::CTe, 999), QStringLiteral("Atenção! Caminho do Certificado não Informado") + cadastro)
        << "a carrier without a row";

    registro(QStringLiteral("/c.pfx"), QStringLiteral("x"), iniCTe, iniMDFe);
    ComponenteGravado mdfe;
    EXPECT_TRUE(ConfiguraComponente(mdfe, TipoComponente::MDFe, parametros, 1, pasta.path()));
    EXPECT_EQ(mdfe.passos, (QStringList{QStringLiteral("atualizar=0"), QStringLiteral("ini=transp_mdfe.ini"),
                                        QStringLiteral("cnpj=55666777000181"), QStringLiteral("uf=SC"),
                                        QStringLiteral("certificado=/c.pfx"), QStringLiteral("senha=x")}))
        << "the carrier's own data, and no logo";
    registro(QStringLiteral("/c.pfx"), QStringLiteral("x"), dir.filePath(QStringLiteral("falta.ini")), iniMDFe);
    ComponenteGravado cte;
    EXPECT_FALSE(ConfiguraComponente(cte, TipoComponente::CTe, parametros, 1, pasta.path()));
    EXPECT_TRUE(cte.passos.isEmpty()) << "a missing ini file is no error";
}

TEST_F(GerenciadorEdocTest, TheManagerServerSettingsAreCheckedInOrder)
{
    db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET EDOC_DELIMITADOR = NULL WHERE CODIGO_EMPRESA = 1"));
    const struct {
        const char* coluna;
        const char* valor;
        const char* mensagem;
    } passos[] = {
        {"EDOC_HOST", "manager.local", "Atenção! Host não configurado!"},
        {"EDOC_PORTA", "8080", "Atenção! Porta não configurada!"},
        {"EDOC_GRUPO", "SERRA_AZUL", "Atenção! Grupo não configurado!"},
        {"EDOC_USUARIO", "integra", "Atenção! Usuario não configurado!"},
        {"EDOC_SENHA", "s3nh@", "Atenção! Senha não configurada!"},
        {"EDOC_DELIMITADOR", "|", "Atenção! Delimitador não configurado!"},
    };
    for (const auto& [coluna, valor, mensagem] : passos) {
        try {
            LeConfiguracaoManager(1);
            ADD_FAILURE() << "accepted without " << coluna;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), mensagem);
        }
        auto params = ne::test::Valores({{"VALOR", QString::fromLatin1(valor)}});
        db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET %1 = :VALOR WHERE CODIGO_EMPRESA = 1")
                       .arg(QString::fromLatin1(coluna)),
                   params);
    }
    const ConfiguracaoManager c = LeConfiguracaoManager(1);
    EXPECT_EQ(c.cnpj, QStringLiteral("11222333000181"));
    EXPECT_EQ(c.delimitador, QStringLiteral("|"));
    EXPECT_EQ(LeConfiguracaoManager(1, QStringLiteral("55666777000181")).cnpj, QStringLiteral("55666777000181"))
        << "the issuer's CNPJ of a CT-e";
    EXPECT_THROW(LeConfiguracaoManager(77), std::runtime_error) << "a company without settings";
}

TEST_F(GerenciadorEdocTest, TheSefazClientIsSetUpAsAComponent)
{
    QTemporaryDir pasta;
    QFile ini(QDir(pasta.path()).filePath(QStringLiteral("nfeConfig.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Sefaz]\nAmbiente=1\nTimeoutTotalMs=5000\n");
    ini.close();
    db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET CAMINHO_CERTIFICADO = '/cert/empresa.pfx' "
                              "WHERE CODIGO_EMPRESA = 1"));
    ComponenteSefaz componente(net::ModeloDocumento::NFe);
    ASSERT_TRUE(ConfiguraComponente(componente, TipoComponente::NFe, CarregaParametrosEdoc(1), 0, pasta.path()));
    const net::ConfiguracaoSefaz& c = componente.Configuracao();
    EXPECT_EQ(c.ambiente, net::AmbienteSefaz::Producao);
    EXPECT_EQ(c.https.totalTimeoutMs, 5000);
    EXPECT_EQ(c.https.connectTimeoutMs, 10000);
    EXPECT_EQ(c.cnpj, QStringLiteral("11222333000181"));
    EXPECT_EQ(c.uf, QStringLiteral("SC"));
    EXPECT_EQ(c.codigoUf, RetornaCodigoOrgaoSefaz(QStringLiteral("SC")));
    EXPECT_EQ(componente.CaminhoCertificado(), QStringLiteral("/cert/empresa.pfx"));
    EXPECT_THROW(componente.Cria(), net::ENetError) << "no certificate at that path";
}

TEST_F(GerenciadorEdocTest, TheCompanysNFeComponentIsTheNativeEngineWithItsSettings)
{
    QTemporaryDir pasta;
    EXPECT_THROW(CriaComponenteEmissaoNFe(CarregaParametrosEdoc(1), pasta.path()), std::runtime_error)
        << "no nfeConfig.ini: no component without the company's certificate";
    QFile ini(QDir(pasta.path()).filePath(QStringLiteral("nfeConfig.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Sefaz]\nAmbiente=1\n");
    ini.close();
    const test::TestPki& pki = test::TestPki::Get();
    data::Params params;
    params.CreateParam(data::ftString, QStringLiteral("C")).SetAsString(pki.clientPfx);
    params.CreateParam(data::ftString, QStringLiteral("S")).SetAsString(pki.password);
    db.ExecSQL(QStringLiteral("UPDATE VORNA_NFE.PARAMETROS SET CAMINHO_CERTIFICADO = :C, SENHA_CERTIFICADO = :S "
                              "WHERE CODIGO_EMPRESA = 1"),
               params);

    const std::unique_ptr<IComponenteNFe> componente = CriaComponenteEmissaoNFe(CarregaParametrosEdoc(1), pasta.path());
    const auto* motor = dynamic_cast<const nativo::MotorNFe*>(componente.get());
    ASSERT_NE(motor, nullptr);
    const net::ConfiguracaoSefaz& c = motor->Configuracao();
    EXPECT_EQ(c.ambiente, net::AmbienteSefaz::Producao);
    EXPECT_EQ(c.modelo, net::ModeloDocumento::NFe);
    EXPECT_EQ(c.uf, QStringLiteral("SC"));
    EXPECT_EQ(c.codigoUf, RetornaCodigoOrgaoSefaz(QStringLiteral("SC"))) << "the state's authoriser";
    EXPECT_EQ(c.cnpj, QStringLiteral("11222333000181"));
    ASSERT_TRUE(c.certificado) << "the company's certificate signs";
}

} // namespace
} // namespace ne::edoc
