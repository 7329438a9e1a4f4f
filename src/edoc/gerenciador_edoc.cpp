/*
 * Reads a company's e-document settings, picks from them the road that creates its manager, and
 * sets up fiscal components from an ini file plus registered data. The settings travel as a value
 * from the loader to the factory or to the component set-up. The certificate password stays out of
 * that value and is queried only when a component is about to receive it. Database access goes
 * through one alias helper.
 */
#include "edoc/gerenciador_edoc.h"

#include "core/data_module.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/util/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <stdexcept>
#include <vector>

namespace ne::edoc {
namespace {

data::Database& BancoGerenciador()
{
    return data::Database::ByAlias(core::AliasBanco(), QStringLiteral("gerenciador e-Doc"));
}

data::Params ParametroEmpresa(double codigoEmpresa)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("P_CODIGO_EMPRESA")).SetAsFloat(codigoEmpresa);
    return params;
}

// The carrier's counterpart of the company settings. It does hold the password, so it should live
// no longer than the set-up of one component.
struct Transportadora {
    QString cnpj;
    QString uf;
    QString caminhoCertificado;
    QString senhaCertificado;
    QString iniCTe;
    QString iniMDFe;
};

// Returns only a complete registration, otherwise it raises. All four fields are demanded whatever
// the document: a CT-e is refused when just the MDF-e ini path is blank.
Transportadora LeTransportadora(int idTransportadora)
{
    data::Params params;
    params.CreateParam(data::ftInteger, QStringLiteral("ID")).SetAsInteger(idTransportadora);
    const std::vector<QVariant> linha = BancoGerenciador().SelectRow(
        QStringLiteral("SELECT VORNA.SO_NUMERO(CGC) CNPJ, UF, CAMINHO_CERTIFICADO, SENHA_CERTIFICADO, "
                       "CAMINHO_INI_CTE, CAMINHO_INI_MDFE FROM VORNA_VEN.TRANSPORTADORA "
                       "WHERE SEQUENCIAL_TRANSPORTADORA = :ID"),
        params);
    Transportadora t;
    if (!linha.empty()) {
        // The positions follow the column order of the SELECT, so the two must change together.
        t.cnpj = linha[0].toString();
        t.uf = linha[1].toString();
        t.caminhoCertificado = linha[2].toString().trimmed();
        // Kept as stored, unlike the paths, because blanks at either end may belong to the
        // password.
        t.senhaCertificado = linha[3].toString();
        t.iniCTe = linha[4].toString().trimmed();
        t.iniMDFe = linha[5].toString().trimmed();
    }
    // A carrier without a row fails on its first field, as one with the
    // field empty.
    const auto exige = [](const QString& valor, const QString& mensagem) {
        // Blanks alone count as not filled, which matters for the password, the one field that
        // arrives untrimmed.
        if (valor.trimmed().isEmpty())
            throw std::runtime_error(mensagem.toStdString());
    };
    const QString cadastro =
        QStringLiteral(" no Cadastro de Entidades - Transportadora - Aba Documentos Eletrônicos - Configurações");
    // The first blank field decides the message, so a carrier lacking several learns of them one
    // at a time.
    exige(t.caminhoCertificado, QStringLiteral("Atenção! Caminho do Certificado não Informado") + cadastro);
    exige(t.senhaCertificado, QStringLiteral("Atenção! Senha do Certificado não Informada") + cadastro);
    exige(t.iniCTe, QStringLiteral("Atenção! Caminho INI CT-e  não Informado") + cadastro);
    exige(t.iniMDFe, QStringLiteral("Atenção! Caminho INI MDF-e  não Informado") + cadastro);
    return t;
}

} // namespace

// The company join is an inner one: settings whose company is missing count as not registered. The
// state join is an outer one, so a company with an unknown state still loads, with an empty time
// zone.
ParametrosEdoc CarregaParametrosEdoc(double codigoEmpresa)
{
    const std::vector<QVariant> linha = BancoGerenciador().SelectRow(
        QStringLiteral("SELECT E.UF, VORNA.SO_NUMERO(E.CGC) CNPJ, P.CAMINHO_CERTIFICADO CAMINHOCERTIFICADO, "
                       "P.IDENTIFICACAO_AMBIENTE_NFE AMBIENTE, P.MENSAGEIRO, ES.FUSO_HORARIO, P.ARQUIVO_LOGO "
                       "FROM VORNA_NFE.PARAMETROS P "
                       "JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = P.CODIGO_EMPRESA "
                       "LEFT JOIN VORNA_MAT.ESTADO ES ON ES.UF = E.UF "
                       "WHERE P.CODIGO_EMPRESA = :P_CODIGO_EMPRESA"),
        ParametroEmpresa(codigoEmpresa));
    ParametrosEdoc p;
    p.codigoEmpresa = codigoEmpresa;
    if (linha.empty())
        return p;
    p.cadastrado = true;
    p.uf = linha[0].toString();
    p.cnpj = linha[1].toString();
    p.caminhoCertificado = linha[2].toString();
    // A null stays an empty text instead of turning into "0"; a stored 2 becomes "2".
    p.ambiente = linha[3].isNull() ? QString() : QString::number(linha[3].toInt());
    p.mensageiro = linha[4].toString();
    p.fusoHorario = linha[5].toString();
    p.arquivoLogo = linha[6].toString();
    return p;
}

// Uses the same company join as CarregaParametrosEdoc, so both agree on which companies have
// settings.
QString RetornaMensageiro(int codigoEmpresa)
{
    const std::vector<QVariant> linha =
        BancoGerenciador().SelectRow(QStringLiteral("SELECT P.MENSAGEIRO FROM VORNA_NFE.PARAMETROS P "
                                         "JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = P.CODIGO_EMPRESA "
                                         "WHERE P.CODIGO_EMPRESA = :P_CODIGO_EMPRESA"),
                          ParametroEmpresa(codigoEmpresa));
    return linha.empty() ? QString() : linha.front().toString();
}

QString SenhaCertificadoEmpresa(double codigoEmpresa)
{
    const std::vector<QVariant> linha = BancoGerenciador().SelectRow(
        QStringLiteral("SELECT SENHA_CERTIFICADO FROM VORNA_NFE.PARAMETROS WHERE CODIGO_EMPRESA = :P_CODIGO_EMPRESA"),
        ParametroEmpresa(codigoEmpresa));
    return linha.empty() ? QString() : linha.front().toString();
}

bool UsaGerenciadorServidor(const ParametrosEdoc& parametros)
{
    return parametros.mensageiro == u"M";
}

// Any key other than the server's gets the text of the components road.
QString IFabricaGerenciadorEdoc::RoadDescription(const QString& key)
{
    return key == kGerenciadorServidor
               ? QStringLiteral("o gerenciador e-Doc do servidor (Manager) não faz parte desta versão do módulo.")
               : QStringLiteral("o gerenciador e-Doc dos componentes fiscais não faz parte desta versão do módulo.");
}

// A company without settings has an empty MENSAGEIRO and so takes the components road; missing
// settings are not an error at this point.
std::unique_ptr<IImplementsEdoc> CriaGerenciadorEdoc(int idTransportadora, double codigoEmpresa)
{
    const ParametrosEdoc parametros = CarregaParametrosEdoc(codigoEmpresa);
    const QString road = UsaGerenciadorServidor(parametros) ? kGerenciadorServidor : kGerenciadorComponentes;
    return core::Road<IFabricaGerenciadorEdoc>::Get(road).Cria(parametros, idTransportadora);
}

QString ArquivoIniComponente(TipoComponente tipo)
{
    switch (tipo) {
    case TipoComponente::NFe:
        return QStringLiteral("nfeConfig.ini");
    case TipoComponente::CTe:
        return QStringLiteral("cteConfig.ini");
    case TipoComponente::MDFe:
        return QStringLiteral("mdfeConfig.ini");
    case TipoComponente::NFCe:
        return QStringLiteral("nfceConfig.ini");
    }
    // Reached only by a value outside the enumerators. Without a default branch, the compiler can
    // warn when a new kind lacks its name.
    return {};
}

// The fallback folder comes from Qt, which needs the application object to exist before this is
// called.
QString PastaDosComponentes()
{
    return InstallationSetting("NE_EDOC_PASTA_COMPONENTES", QStringLiteral("edoc/pasta_componentes"),
                               QCoreApplication::applicationDirPath());
}

// An incomplete carrier registration raises, while a missing ini file answers false before the
// component has been touched.
bool ConfiguraComponente(IComponenteFiscal& componente, TipoComponente tipo, const ParametrosEdoc& parametros,
                         int idTransportadora, const QString& pastaPrograma)
{
    // The carrier matters for two kinds only: carrier 7 with a CT-e uses the carrier's data, while
    // carrier 7 with an NF-e still uses the company's.
    const bool daTransportadora =
        idTransportadora != 0 && (tipo == TipoComponente::CTe || tipo == TipoComponente::MDFe);
    if (daTransportadora) {
        const Transportadora t = LeTransportadora(idTransportadora);
        const QString ini = tipo == TipoComponente::CTe ? t.iniCTe : t.iniMDFe;
        // The carrier's path is used as registered; `pastaPrograma` plays no part in this branch.
        if (!QFileInfo::exists(ini))
            return false;
        componente.SetAtualizarArquivoServidores(false);
        componente.LoadConfig(ini);
        // Set after the file is loaded, so that the registration has the last word over values the
        // file may bring.
        componente.SetCNPJ(t.cnpj);
        componente.SetUF(t.uf);
        componente.SetCaminhoCertificado(t.caminhoCertificado);
        componente.SetSenhaCertificado(t.senhaCertificado);
        return true;
    }
    // A folder "C:/ne" and an NF-e give "C:/ne/nfeConfig.ini".
    const QString ini = QDir(pastaPrograma.isEmpty() ? PastaDosComponentes() : pastaPrograma)
                            .filePath(ArquivoIniComponente(tipo));
    if (!QFileInfo::exists(ini))
        return false;
    componente.SetAtualizarArquivoServidores(false);
    componente.LoadConfig(ini);
    componente.SetCNPJ(parametros.cnpj);
    componente.SetUF(parametros.uf);
    componente.SetCaminhoCertificado(parametros.caminhoCertificado);
    // Without a settings row the password query is skipped and an empty password is set.
    componente.SetSenhaCertificado(parametros.cadastrado ? SenhaCertificadoEmpresa(parametros.codigoEmpresa)
                                                         : QString());
    // With no logo registered the setter is not called, so whatever logo the component has after
    // loading its file remains.
    if (!parametros.arquivoLogo.isEmpty())
        componente.SetLogotipoEmitente(parametros.arquivoLogo);
    return true;
}

} // namespace ne::edoc
