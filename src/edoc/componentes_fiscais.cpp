/*
 * Gathers what a SEFAZ client or a native engine needs (environment, CNPJ, state, certificate,
 * time limits) and builds the component from it. Two sources feed the same net::ConfiguracaoSefaz:
 * the company's row in the database, read by ConfiguracaoSefazEmpresa, and an ini file with values
 * set one by one on ComponenteSefaz. The issuing factories try the ini road first, and the MDF-e
 * one can fall back to the company's row. State data such as the time zone and the SEFAZ code come
 * from the ESTADO table on both roads.
 */
#include "edoc/componentes_fiscais.h"

#include "core/data_module.h"
#include "edoc/nativo/motor_mdfe.h"
#include "edoc/nativo/motor_nfe.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/net/client_certificate.h"
#include "platform/util/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

namespace ne::edoc {
namespace {

data::Database& Banco()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("componentes fiscais"));
}

// Chooses between two fixed statements instead of putting the column name into the SQL; a name
// other than FUSO_HORARIO reads CODIGO_ORGAO_SEFAZ, so a third column needs its own branch. A
// state without a row gives a null value, which the callers turn into their own default.
QVariant ValorDoEstado(const QString& coluna, const QString& uf)
{
    data::Params params;
    params.CreateParam(data::ftString, QStringLiteral("UF")).SetAsString(uf);
    const std::vector<QVariant> linha = Banco().SelectRow(
        coluna == u"FUSO_HORARIO" ? QStringLiteral("SELECT FUSO_HORARIO FROM VORNA_MAT.ESTADO WHERE UF = :UF")
                                  : QStringLiteral("SELECT CODIGO_ORGAO_SEFAZ FROM VORNA_MAT.ESTADO WHERE UF = :UF"),
        params);
    return linha.empty() ? QVariant() : linha.front();
}

// A setting that is missing, not a number, zero or negative falls back to `padrao`: "abc" and "0"
// both give 10000 for the connection limit, while "5000" gives 5000.
int Milissegundos(const char* variavel, const QString& chave, int padrao)
{
    bool ok = false;
    const int valor = InstallationSetting(variavel, chave).toInt(&ok);
    return ok && valor > 0 ? valor : padrao;
}

} // namespace

// Reads the settings, issuer data and certificate in one go, so the result is ready to hand to a
// client or engine. A company with no row in the joined tables is refused here, before the
// certificate file is touched.
net::ConfiguracaoSefaz ConfiguracaoSefazEmpresa(double codigoEmpresa, net::ModeloDocumento modelo)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(codigoEmpresa);
    const std::vector<QVariant> linha = Banco().SelectRow(
        QStringLiteral("SELECT P.AMBIENTE, P.CAMINHO_CERTIFICADO, P.SENHA_CERTIFICADO, E.CGC, E.UF "
                       "FROM VORNA_NFE.PARAMETROS P JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = P.CODIGO_EMPRESA "
                       "WHERE P.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
        params);
    if (linha.empty())
        throw std::runtime_error(QStringLiteral("Parâmetros de documentos eletrônicos não cadastrados para a "
                                                "empresa %1.")
                                     .arg(codigoEmpresa)
                                     .toStdString());
    net::ConfiguracaoSefaz c;
    c.modelo = modelo;
    // Production needs an explicit 1; a null or different value ends in homologation, where
    // documents have no fiscal value.
    c.ambiente = linha[0].toInt() == 1 ? net::AmbienteSefaz::Producao : net::AmbienteSefaz::Homologacao;
    // The stored CNPJ may carry punctuation: "12.345.678/0001-95" becomes "12345678000195".
    c.cnpj = linha[3].toString().remove(QRegularExpression(QStringLiteral("\\D")));
    c.uf = linha[4].toString();
    c.codigoUf = RetornaCodigoOrgaoSefaz(c.uf);
    // The password only reaches the certificate loader; it is kept nowhere.
    c.certificado = std::make_shared<const net::ClientCertificate>(
        net::ClientCertificate::Load(linha[1].toString(), linha[2].toString()));
    c.https.caBundle = InstallationSetting("NE_SEFAZ_CA_BUNDLE", QStringLiteral("sefaz/ca_bundle"),
                                           QStringLiteral("/etc/ssl/certs/ca-certificates.crt"));
    c.https.connectTimeoutMs =
        Milissegundos("NE_SEFAZ_TIMEOUT_CONEXAO_MS", QStringLiteral("sefaz/timeout_conexao_ms"), 10000);
    c.https.totalTimeoutMs = Milissegundos("NE_SEFAZ_TIMEOUT_TOTAL_MS", QStringLiteral("sefaz/timeout_total_ms"), 30000);
    return c;
}

namespace {

std::unique_ptr<net::SefazClient> Cria(double codigoEmpresa, net::ModeloDocumento modelo)
{
    return std::make_unique<net::SefazClient>(ConfiguracaoSefazEmpresa(codigoEmpresa, modelo));
}

} // namespace

std::unique_ptr<net::SefazClient> CriaComponenteNFe(double codigoEmpresa)
{
    return Cria(codigoEmpresa, net::ModeloDocumento::NFe);
}

// A carrier's id is refused before any database or certificate work, so the company's certificate
// is not used in the carrier's place.
std::unique_ptr<net::SefazClient> CriaComponenteCTe(double codigoEmpresa, int idTransportadora)
{
    if (idTransportadora != 0)
        throw std::runtime_error("O certificado de transportadora não faz parte desta versão do módulo.");
    return Cria(codigoEmpresa, net::ModeloDocumento::CTe);
}

ComponenteSefaz::ComponenteSefaz(net::ModeloDocumento modelo)
{
    config_.modelo = modelo;
}

// Reads the [Sefaz] group into config_, leaving CNPJ, state and certificate to their setters.
// QSettings reports no error for a file that does not exist, so such a path would give the
// defaults below; whether the file is there has to be settled by the caller.
void ComponenteSefaz::LoadConfig(const QString& arquivoIni)
{
    QSettings ini(arquivoIni, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        throw std::runtime_error(
            QStringLiteral("Arquivo de configuração %1 ilegível.").arg(QFileInfo(arquivoIni).fileName()).toStdString());
    ini.beginGroup(QStringLiteral("Sefaz"));
    // A file without the Ambiente key counts as 2, homologation.
    config_.ambiente = ini.value(QStringLiteral("Ambiente"), 2).toInt() == 1 ? net::AmbienteSefaz::Producao
                                                                               : net::AmbienteSefaz::Homologacao;
    config_.https.caBundle = ini.value(QStringLiteral("CaBundle"), QStringLiteral("/etc/ssl/certs/ca-certificates.crt"))
                                 .toString();
    // Same rule as Milissegundos, applied to the ini: a time must be a positive whole number or
    // the default stands.
    const auto tempo = [&](const char* chave, int padrao) {
        bool ok = false;
        const int ms = ini.value(QString::fromLatin1(chave)).toInt(&ok);
        return ok && ms > 0 ? ms : padrao;
    };
    config_.https.connectTimeoutMs = tempo("TimeoutConexaoMs", 10000);
    config_.https.totalTimeoutMs = tempo("TimeoutTotalMs", 30000);
}

void ComponenteSefaz::SetCNPJ(const QString& cnpj)
{
    config_.cnpj = QString(cnpj).remove(QRegularExpression(QStringLiteral("\\D")));
}

// Looks the state's SEFAZ code up at once, so the database must be reachable when this is called,
// and the code stays in step with the state's abbreviation.
void ComponenteSefaz::SetUF(const QString& uf)
{
    config_.uf = uf;
    config_.codigoUf = RetornaCodigoOrgaoSefaz(uf);
}

// Loads the certificate into a copy, so config_ itself holds none. Because the password is cleared
// after a successful load, an object that has made one client or engine needs SetSenhaCertificado
// again before it makes another.
net::ConfiguracaoSefaz ComponenteSefaz::ConfiguracaoComCertificado()
{
    net::ConfiguracaoSefaz c = config_;
    c.certificado = std::make_shared<const net::ClientCertificate>(net::ClientCertificate::Load(caminhoCertificado_, senha_));
    senha_.clear();
    return c;
}

std::unique_ptr<net::SefazClient> ComponenteSefaz::Cria()
{
    return std::make_unique<net::SefazClient>(ConfiguracaoComCertificado());
}

std::unique_ptr<IComponenteNFe> ComponenteSefaz::CriaMotorNFe()
{
    return std::make_unique<nativo::MotorNFe>(ConfiguracaoComCertificado());
}

std::unique_ptr<IComponenteMDFe> ComponenteSefaz::CriaMotorMDFe()
{
    auto motor = std::make_unique<nativo::MotorMDFe>(ConfiguracaoComCertificado());
    // Without a state there is nothing to look the time zone up by, and the engine keeps the one
    // it starts with.
    if (!config_.uf.isEmpty())
        motor->SetFusoHorario(RetornaFusoHorario(config_.uf));
    return motor;
}

// Tries the sources in a fixed order: the ini file, then, for the company alone, its row in the
// database. The check for a carrier must stay between the two, since the second source loads the
// company's certificate.
std::unique_ptr<IComponenteMDFe> CriaComponenteEmissaoMDFe(const ParametrosEdoc& parametros, int idTransportadora,
                                                          const QString& pastaPrograma)
{
    ComponenteSefaz componente(net::ModeloDocumento::NFe);
    if (ConfiguraComponente(componente, TipoComponente::MDFe, parametros, idTransportadora, pastaPrograma))
        return componente.CriaMotorMDFe();
    if (idTransportadora != 0)
        throw std::runtime_error(QStringLiteral("Arquivo de configuração %1 da transportadora %2 não encontrado.")
                                     .arg(ArquivoIniComponente(TipoComponente::MDFe))
                                     .arg(idTransportadora)
                                     .toStdString());
    auto motor = std::make_unique<nativo::MotorMDFe>(
        ConfiguracaoSefazEmpresa(parametros.codigoEmpresa, net::ModeloDocumento::NFe));
    // The zone given with the parameters wins; the state's table is read when that is empty.
    motor->SetFusoHorario(parametros.fusoHorario.isEmpty() ? RetornaFusoHorario(parametros.uf)
                                                           : parametros.fusoHorario);
    return motor;
}

// Unlike the MDF-e factory, it has no second source: when ConfiguraComponente answers false the
// call throws, naming the file and the folder searched. An empty `pastaPrograma` is shown as
// PastaDosComponentes().
std::unique_ptr<IComponenteNFe> CriaComponenteEmissaoNFe(const ParametrosEdoc& parametros, const QString& pastaPrograma)
{
    ComponenteSefaz componente(net::ModeloDocumento::NFe);
    if (!ConfiguraComponente(componente, TipoComponente::NFe, parametros, 0, pastaPrograma))
        throw std::runtime_error(QStringLiteral("Arquivo de configuração %1 não encontrado em %2.")
                                     .arg(ArquivoIniComponente(TipoComponente::NFe),
                                          QDir::toNativeSeparators(pastaPrograma.isEmpty() ? PastaDosComponentes()
                                                                                           : pastaPrograma))
                                     .toStdString());
    return componente.CriaMotorNFe();
}

QString RetornaFusoHorario(const QString& uf)
{
    const QString fuso = ValorDoEstado(QStringLiteral("FUSO_HORARIO"), uf).toString();
    return fuso.isEmpty() ? QStringLiteral("-03:00") : fuso;
}

// Goes through an integer so that a numeric column prints without decimals, 42 as "42". A null is
// caught first, as it would otherwise become the code "0".
QString RetornaCodigoOrgaoSefaz(const QString& uf)
{
    const QVariant codigo = ValorDoEstado(QStringLiteral("CODIGO_ORGAO_SEFAZ"), uf);
    return codigo.isNull() ? QString() : QString::number(codigo.toInt());
}

QString RetornaPastaTemporaria()
{
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation);
}

// The static pointer keeps one folder for the whole session, and its destructor removes the folder
// at unload. A failed creation is not remembered: this call answers empty and the next one tries
// again. Qt replaces the XXXXXX of the template with random characters, so sessions running side
// by side get different folders.
QString PastaTemporariaDaSessao()
{
    // Made again when something removed it meanwhile.
    static std::unique_ptr<QTemporaryDir> pasta;
    if (!pasta || !pasta->isValid() || !QFileInfo::exists(pasta->path()))
        pasta = std::make_unique<QTemporaryDir>(
            QDir(RetornaPastaTemporaria()).filePath(QStringLiteral("notaentrada-XXXXXX")));
    return pasta->isValid() ? pasta->path() : QString();
}

} // namespace ne::edoc
