#include "payments/integracao_rest.h"

#include "core/data_module.h"
#include "platform/data/connection.h"
#include "platform/data/query.h"
#include "platform/util/format.h"
#include "platform/util/settings.h"

#include <QRegularExpression>

#include <stdexcept>

namespace ne::payments {
int RetornaTipoOperacao(const QString& operacao)
{
    const char16_t letra = operacao.isEmpty() ? u' ' : operacao.at(0).toUpper().unicode();
    switch (letra) {
    case 'I': return 0;
    case 'U': return 1;
    case 'G': return 2;
    case 'D': return 3;
    default: return 4;
    }
}

QString PalavraOperacaoLog(int codigo)
{
    switch (codigo) {
    case 0: return QStringLiteral("INCLUSÃO");
    case 1: return QStringLiteral("ALTERAÇÃO");
    case 2: return QStringLiteral("CONSULTA");
    case 3: return QStringLiteral("EXCLUSÃO");
    default: return QStringLiteral("PATCH");
    }
}

QString RetornaOperacao(const QString& operacao)
{
    switch (RetornaTipoOperacao(operacao)) {
    case 0: return QStringLiteral("insert");
    case 3: return QStringLiteral("delete");
    default: return QStringLiteral("update");
    }
}

EstadoIntegracao EstadoPorStatus(int status)
{
    const QString pendencias = QStringLiteral("Integração com pendências");
    if (status >= 200 && status <= 299)
        return {QStringLiteral("Integração Concluida"), QStringLiteral("Integração OK"), 0};
    if (status >= 300 && status <= 414)
        return {QStringLiteral("Integração Pendente (Cliente)"), pendencias, 1};
    if (status >= 500 && status <= 511)
        return {QStringLiteral("Integração Pendente (Servidor)"), pendencias, 1};
    if (status == kStatusConexaoRecusada)
        return {QStringLiteral("Conexão Recusada (Servidor não está online)"), QStringLiteral("Não Houve Integração"),
                1};
    return {QStringLiteral("ERRO DESCONHECIDO"), pendencias, 1};
}

QString RetornaJsonErro(const QString& texto) { return RetornaJsonErro(texto, 0); }

QString RetornaJsonErro(const QString& texto, int status)
{
    ordered_json erro;
    erro["errorCode"] = status > 0 ? QString::number(status).toStdString() : std::string("404");
    erro["status"] = "Erro";
    erro["message"] = texto.toStdString();
    return QString::fromStdString(erro.dump());
}

ordered_json RetornaHeadJson(const QString& documento, const QString& operacao, const QString& idIntegracao)
{
    ordered_json cabecalho;
    cabecalho["documento"] = documento.toStdString();
    cabecalho["operacao"] = operacao.toStdString();
    ordered_json id = ordered_json::parse(idIntegracao.trimmed().toStdString(), nullptr, false);
    cabecalho["id_integracao"] = id.is_number() ? id : ordered_json(0);
    return cabecalho;
}

QString UrlSemBarraFinal(const QString& url)
{
    return url.endsWith(u'/') ? url.left(url.size() - 1) : url;
}

RedeIntegracao RedeIntegracaoInstalacao()
{
    RedeIntegracao rede;
    InstallationSettings instalacao;
    rede.connectTimeoutMs =
        instalacao.PositiveValue("NE_INTEGRACAO_TEMPO_CONEXAO_MS", QStringLiteral("integracao/tempo_conexao_ms"), 10000);
    rede.totalTimeoutMs =
        instalacao.PositiveValue("NE_INTEGRACAO_TEMPO_LIMITE_MS", QStringLiteral("integracao/tempo_limite_ms"), 30000);
    rede.caBundle = instalacao.Value("NE_INTEGRACAO_CA_BUNDLE", QStringLiteral("integracao/ca_bundle")).trimmed();
    return rede;
}

std::unique_ptr<data::Database> ConexaoPropria(data::Database& host, bool nls)
{
    auto conexao = std::make_unique<data::Database>();
    conexao->setObjectName(QStringLiteral("ConexaoIntegracao"));
    conexao->SetRegistry(host.Registry());
    QString servidor = host.ParamValue(u"SERVER NAME");
    if (servidor.isEmpty() && host.Handle())
        servidor = host.Handle()->ServerName();
    if (servidor.isEmpty())
        throw std::runtime_error("Não foi possível conectar ao banco de dados.");
    conexao->SetParams({QStringLiteral("SERVER NAME=") + servidor,
                        QStringLiteral("USER NAME=") + host.ParamValue(u"USER NAME"),
                        QStringLiteral("PASSWORD=") + host.ParamValue(u"PASSWORD")});
    conexao->AfterConnect = [nls](data::Database& database) {
        data::Query query;
        query.SetDatabase(&database);
        query.SQL().SetText(QStringLiteral("SET ROLE VORNA_USER IDENTIFIED BY :senha"));
        query.ParamByName(u"senha").SetAsString(core::SenhaRoleModulo());
        query.ExecSQL();
        if (nls) {
            query.SQL().SetText(QStringLiteral("BEGIN VORNA.SET_NLS_PARAMETERS; END;"));
            query.ExecSQL();
        }
    };
    return conexao;
}

void AbreConexaoPropria(data::Database& conexao)
{
    if (conexao.Connected())
        return;
    conexao.Open();
    QStringList semSenha;
    for (const QString& linha : conexao.Params())
        if (!linha.startsWith(QStringLiteral("PASSWORD="), Qt::CaseInsensitive))
            semSenha << linha;
    conexao.SetParams(semSenha);
}

data::Database& BancoHost()
{
    if (data::Database* database = data::Database::FindByAlias(core::AliasBanco()))
        return *database;
    if (core::DataModule_Library && core::DataModule_Library->Database1)
        return *core::DataModule_Library->Database1;
    throw std::runtime_error("Não foi possível conectar ao banco de dados.");
}

std::optional<QString> ServicoDoRecurso(data::Database& db, EscolhaServico escolha, const QString& api,
                                        const QString& recurso)
{
    const QString filtro = escolha == EscolhaServico::PorNome
                               ? QStringLiteral("UPPER(IA.NOME) LIKE '%' || UPPER(:api) || '%'")
                               : QStringLiteral("IA.ID_INTEGRACAO_API = :api");
    const QVariant chave = escolha == EscolhaServico::PorNome ? QVariant(api) : QVariant(qlonglong(StrToFloatDef(api, 0)));
    const std::vector<QVariant> linha =
        Linha(db,
              QStringLiteral("SELECT IR.STORED_PROCEDURE FROM VORNA_MAT.INTEGRACAO_RECURSO IR, VORNA_MAT.INTEGRACAO_API IA "
                             "WHERE UPPER(IR.NOME_RECURSO) = UPPER(:recurso) "
                             "AND IA.ID_INTEGRACAO_API = IR.ID_INTEGRACAO_API AND IA.URL IS NOT NULL AND ") +
                  filtro + QStringLiteral(" ORDER BY IR.ID_INTEGRACAO_RECURSO"),
              {{QStringLiteral("recurso"), recurso}, {QStringLiteral("api"), chave}});
    if (linha.empty())
        return std::nullopt;
    return linha.front().toString();
}

QString ParaAscii7(const QString& texto)
{
    QString ascii = texto;
    for (QChar& c : ascii)
        if (c.unicode() > 127)
            c = u'?';
    return ascii;
}

} // namespace ne::payments

namespace ne::payments {

data::Params Parametros(std::initializer_list<Valor> valores)
{
    data::Params params;
    for (const Valor& v : valores) {
        data::Param& p = params.CreateParam(data::ftUnknown, v.nome);
        if (v.memo)
            p.SetAsMemo(v.valor.toString());
        else
            p.SetValue(v.valor);
    }
    return params;
}

long long Executa(data::Database& db, const QString& sql, std::initializer_list<Valor> valores)
{
    data::Params params = Parametros(valores);
    return db.ExecSQL(sql, params);
}

std::vector<QVariant> Linha(data::Database& db, const QString& sql, std::initializer_list<Valor> valores)
{
    return db.SelectRow(sql, Parametros(valores));
}

double RetornaSequencial(data::Database& db, const QString& sequencia)
{
    static const QRegularExpression identificador(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    const QString nome = sequencia.trimmed();
    try {
        if (!identificador.match(nome).hasMatch())
            throw std::runtime_error("nome inválido");
        const std::vector<QVariant> linha = Linha(db, QStringLiteral("SELECT ") + nome + QStringLiteral(".NEXTVAL SEQUENCIAL FROM DUAL"));
        if (linha.empty())
            throw std::runtime_error("sem valor");
        return linha.front().toDouble();
    } catch (const std::exception&) {
        throw std::runtime_error(QStringLiteral("Sequence %1 não existe!").arg(nome).toStdString());
    }
}

} // namespace ne::payments
