#include "logistics/monitoramento_viagens.h"

#include "core/road_registry.h"
#include "payments/integracao_rest.h"
#include "platform/data/database.h"
#include "platform/data/params.h"
#include "platform/util/abort.h"
#include "platform/util/format.h"
#include "platform/util/settings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QPalette>
#include <QRegularExpression>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace ne::logistics {

QColor CorDestaque()
{
    return QApplication::palette().color(QPalette::Highlight);
}

QString CodigoAplicacaoTrafegus()
{
    const QString codigo = InstallationSetting("NE_TRAFEGUS_APP", QStringLiteral("trafegus/app_code")).trimmed();
    static const QRegularExpression tresDigitos(QStringLiteral("^[0-9]{3}$"));
    return tresDigitos.match(codigo).hasMatch() ? codigo : QString();
}

ListaDados LeLinhas(data::Database& db, const QString& sql, const QVariantMap& parametros)
{
    data::Params params;
    for (auto it = parametros.begin(); it != parametros.end(); ++it)
        params.CreateParam(data::ftUnknown, it.key()).SetValue(it.value());
    auto cursor = db.OpenQuery(sql, params);
    ListaDados linhas;
    std::vector<QVariant> linha;
    while (cursor->Fetch(linha)) {
        LinhaDados dados;
        const auto& colunas = cursor->Columns();
        for (size_t i = 0; i < colunas.size(); ++i)
            dados.insert(colunas[i].name.toUpper(), linha[i]);
        linhas.push_back(std::move(dados));
    }
    return linhas;
}

namespace {

LinhaDados Primeira(const ListaDados& linhas)
{
    return linhas.empty() ? LinhaDados{} : linhas.front();
}

bool Nulo(const LinhaDados& linha, const char* coluna)
{
    const QVariant v = linha.value(QString::fromLatin1(coluna));
    return v.isNull() || v.toString().isEmpty();
}

// The wheel type of a vehicle as Trafegus counts its vehicle types.
QString TipoRodadoTrafegus(const QString& tipo)
{
    static const QHash<QString, QString> tipos{{QStringLiteral("00"), QStringLiteral("1")},
                                               {QStringLiteral("03"), QStringLiteral("2")},
                                               {QStringLiteral("01"), QStringLiteral("3")},
                                               {QStringLiteral("04"), QStringLiteral("5")},
                                               {QStringLiteral("05"), QStringLiteral("6")},
                                               {QStringLiteral("02"), QStringLiteral("7")}};
    return tipos.value(tipo.trimmed());
}

const char* kSqlRomaneio = R"(SELECT NVL(R.ID_VIAGEM_TRAFEGUS, '0') ID_VIAGEM_TRAFEGUS,
       NVL(P.ROTA_MONITORAMENTO_ID, '0') ROTA_MONITORAMENTO_ID,
       LPAD(P.SEQUENCIAL_PEDIDO, 15, '0') SEQUENCIAL_PEDIDO,
       NVL(R.STATUS_MONITORAMENTO, '0') STATUS_MONITORAMENTO, R.SEQUENCIAL_ROMANEIO,
       DECODE(P.ROTA_MONITORAMENTO_ID, NULL, 1, 0) ROTA_MONITORAMENTO_PENDENTE,
       R.CODIGO_VEICULO, R.CODIGO_MOTORISTA, REPLACE(E.NUMERO_PLACA, ' ', '') PLACA_VEICULO,
       E.TIPO_RODADO, EN.CPF_CNPJ CPF_CNPJ_MOTORISTA, F.NOME, F.ID_ENTIDADE ID_ENTIDADE_MOTORISTA,
       F.ID_MOTORISTA_TRAFEGUS, R.POLYLINE_ROTEIRIZADOR
  FROM VORNA_VEN.ROMANEIO R
  JOIN VORNA_VEN.PEDIDO P ON P.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO
  JOIN VORNA_FRO.EQUIPAMENTO E ON E.CODIGO_EQUIPAMENTO = R.CODIGO_VEICULO
  LEFT JOIN VORNA_RH.FUNCIONARIO F ON F.CODIGO_FUNCIONARIO = R.CODIGO_MOTORISTA
  LEFT JOIN VORNA_VEN.ENTIDADE EN ON EN.ID_ENTIDADE = F.ID_ENTIDADE
 WHERE R.CODIGO_EMPRESA = :codigo_empresa AND R.SEQUENCIAL_ROMANEIO = :sequencial_romaneio
 ORDER BY P.SEQUENCIAL_PEDIDO)";

const char* kSqlAjudante = R"(SELECT T.RAZAO_SOCIAL, FM.NOME MOTORISTA_NOME,
       F1.ID_ENTIDADE ID_ENTIDADE_ENTREGADOR, E1.CPF_CNPJ CPF_CNPJ_ENTREGADOR, F1.NOME ENTREGADOR_NOME,
       F2.ID_ENTIDADE ID_ENTIDADE_ENTREGADOR2, E2.CPF_CNPJ CPF_CNPJ_ENTREGADOR2, F2.NOME ENTREGADOR_NOME2,
       SUBSTR(EQ.NUMERO_PLACA, 1, 100) VEICULO_DESCRICAO,
       DECODE(R.CODIGO_ENTREGADOR, NULL, DECODE(R.CODIGO_ENTREGADOR2, NULL, 0, 1), 1) POSSUI_ENTREGADOR
  FROM VORNA_VEN.ROMANEIO R
  LEFT JOIN VORNA_VEN.TRANSPORTADORA T ON T.SEQUENCIAL_TRANSPORTADORA = R.SEQUENCIAL_TRANSPORTADORA
  LEFT JOIN VORNA_RH.FUNCIONARIO FM ON FM.CODIGO_FUNCIONARIO = R.CODIGO_MOTORISTA
  LEFT JOIN VORNA_RH.FUNCIONARIO F1 ON F1.CODIGO_FUNCIONARIO = R.CODIGO_ENTREGADOR
  LEFT JOIN VORNA_VEN.ENTIDADE E1 ON E1.ID_ENTIDADE = F1.ID_ENTIDADE
  LEFT JOIN VORNA_RH.FUNCIONARIO F2 ON F2.CODIGO_FUNCIONARIO = R.CODIGO_ENTREGADOR2
  LEFT JOIN VORNA_VEN.ENTIDADE E2 ON E2.ID_ENTIDADE = F2.ID_ENTIDADE
  LEFT JOIN VORNA_FRO.EQUIPAMENTO EQ ON EQ.CODIGO_EQUIPAMENTO = R.CODIGO_VEICULO
 WHERE R.CODIGO_EMPRESA = :codigo_empresa AND R.SEQUENCIAL_ROMANEIO = :sequencial_romaneio)";

const char* kSqlInserirViagem = R"(SELECT R.SEQUENCIAL_ROMANEIO VIAG_CODIGO_EXTERNO,
       (SELECT DECODE(COUNT(*), 0, '1', '2') FROM VORNA_MAT.NOTA_SAIDA N2
         WHERE N2.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO AND N2.UF_DEST <> N2.UF) VIAG_TTRA_CODIGO,
       PA.CODIGO_PGR_PADRAO VIAG_PGPG_CODIGO, T.CGC DOCUMENTO_TRANSPORTADOR, T.RAZAO_SOCIAL, T.ID_ENTIDADE,
       (SELECT SUM(N3.VALOR_TOTAL) FROM VORNA_MAT.NOTA_SAIDA N3
         WHERE N3.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO) VIAG_VALOR_CARGA,
       PA.CNPJ_EMBARCADOR_TRAFEGUS CNPJ_EMBA
  FROM VORNA_VEN.ROMANEIO R
  JOIN VORNA_VEN.TRANSPORTADORA T ON T.SEQUENCIAL_TRANSPORTADORA = R.SEQUENCIAL_TRANSPORTADORA
  LEFT JOIN VORNA_VEN.PARAMETROS PA ON PA.CODIGO_EMPRESA = R.CODIGO_EMPRESA
 WHERE R.SEQUENCIAL_ROMANEIO = :sequencial_romaneio
   AND (R.CODIGO_EMPRESA = :codigo_empresa OR :codigo_empresa = 0)
   AND NVL(R.SITUACAO, 'A') <> 'C'
   AND EXISTS (SELECT 1 FROM VORNA_MAT.NOTA_SAIDA N WHERE N.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO))";

} // namespace

QString SqlInserirViagemTrafegus()
{
    return QString::fromUtf8(kSqlInserirViagem);
}

TF_IntegracaoMonitoramentoViagens::TF_IntegracaoMonitoramentoViagens(QWidget* owner) : ui::Form(owner)
{
    setObjectName(QStringLiteral("F_IntegracaoMonitoramentoViagens"));
    SetCaption(QStringLiteral("Integração Monioramento de Viagem"));
    resize(809, 468);
    setStyleSheet(QStringLiteral("QDialog { background: white; }"));
    auto* cabecalho = new ui::Panel(this, QStringLiteral("pnlCabecalho"));
    cabecalho->setGeometry(0, 0, 809, 60);
    const auto rotulo = [&](const QString& nome, const QString& texto, int x, int y) {
        auto* l = new ui::Label(cabecalho, nome);
        l->SetCaption(texto);
        l->setGeometry(x, y, 90, 18);
    };
    const auto valor = [&](const QString& nome, int x, int y, int largura) {
        auto* l = new ui::Label(cabecalho, nome);
        l->setStyleSheet(QStringLiteral("color: navy; font-weight: bold;"));
        l->setGeometry(x, y, largura, 18);
        return l;
    };
    rotulo(QStringLiteral("lblRomaneio"), QStringLiteral("Romaneio:"), 10, 8);
    rotulo(QStringLiteral("lblTransportador"), QStringLiteral("Transportador:"), 10, 32);
    rotulo(QStringLiteral("lblPlaca"), QStringLiteral("Placa:"), 560, 8);
    dbRomaneio = valor(QStringLiteral("dbRomaneio"), 100, 8, 200);
    dbCodTransportador = valor(QStringLiteral("dbCodTransportador"), 100, 32, 80);
    dbTransportador = valor(QStringLiteral("dbTransportador"), 190, 32, 360);
    dbPlaca = valor(QStringLiteral("dbPlaca"), 610, 8, 150);

    gbProgresso = new ui::GroupBox(this, QStringLiteral("gbProgresso"));
    gbProgresso->SetCaption(QStringLiteral(" Progresso "));
    gbProgresso->setGeometry(8, 64, 793, 340);
    memoRetorno = new ui::RichMemo(gbProgresso, QStringLiteral("memoRetorno"));
    memoRetorno->setGeometry(8, 20, 777, 312);
    memoRetorno->setReadOnly(true);
    mmRequest = new ui::Memo(gbProgresso, QStringLiteral("mmRequest"));
    mmRequest->hide();

    auto* operacoes = new ui::Panel(this, QStringLiteral("pnlOperacoes"));
    operacoes->SetCaption(QStringLiteral("Operações"));
    operacoes->setGeometry(8, 410, 793, 50);
    int x = 8;
    const auto botao = [&](const QString& nome, const QString& texto, bool visivel, std::function<void()> acao) {
        auto* b = new ui::Button(operacoes, nome);
        b->SetCaption(texto);
        b->setGeometry(x, 10, 110, 30);
        b->setVisible(visivel);
        if (visivel)
            x += 118;
        b->OnClick = std::move(acao);
        return b;
    };
    btn_Envia = botao(QStringLiteral("btn_Envia"), QStringLiteral("Envia"), true, [this] { btn_EnviaClick(); });
    btnCorrige = botao(QStringLiteral("btnCorrige"), QStringLiteral("Resolve"), true, [this] { btnCorrigeClick(); });
    btnCancela = botao(QStringLiteral("btnCancela"), QStringLiteral("Cancela"), true, [this] { btnCancelaClick(); });
    btnEnviaCarga = botao(QStringLiteral("btnEnviaCarga"), QStringLiteral("Envia Carga"), false, [this] { btnEnviaCargaClick(); });
    btnProcessaRetorno = botao(QStringLiteral("btnProcessaRetorno"), QStringLiteral("Processa Retorno"), false,
                               [this] { btnProcessaRetornoClick(); });
    btnCancelaRota = botao(QStringLiteral("btnCancelaRota"), QStringLiteral("Cancelar Rotas"), false,
                           [this] { btnCancelaRotaClick(); });
    btnEnviaPedidos = botao(QStringLiteral("btnEnviaPedidos"), QStringLiteral("Envia Pedidos"), false,
                            [this] { btnEnviaPedidosClick(); });
    btnApisulEnvia = botao(QStringLiteral("btnApisulEnvia"), QStringLiteral("Envia Apisul"), false,
                           [this] { btnApisulEnviaClick(); });
    btnApisulCancela = botao(QStringLiteral("btnApisulCancela"), QStringLiteral("Cancela Apisul"), false,
                             [this] { btnApisulCancelaClick(); });
    btnApisulBusca = botao(QStringLiteral("btnApisulBusca"), QStringLiteral("Busca Apisul"), false,
                           [this] { btnApisulBuscaClick(); });
}

TF_IntegracaoMonitoramentoViagens::~TF_IntegracaoMonitoramentoViagens() = default;

data::Database& TF_IntegracaoMonitoramentoViagens::Db()
{
    return payments::BancoHost();
}

QString TF_IntegracaoMonitoramentoViagens::TextoRomaneio() const
{
    return FloatToStr(vSequencialRomaneio);
}

// ---------------------------------------------------------------- form

void TF_IntegracaoMonitoramentoViagens::FormShow()
{
    Q_Parametros = Primeira(LeLinhas(Db(), QStringLiteral(R"(SELECT LAYOUT_INTEGRACAO, ID_API_CARGA_PATHFIND,
        ID_API_CARGA_TRAFEGUS, CODIGO_PGR_PADRAO, ID_API_RAVEX, ID_EMPRESA_RAVEX, ID_EMBARCADOR_RAVEX, ID_API_APISUL,
        CNPJ_EMBARCADOR_APISULLOG FROM VORNA_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :codigo_empresa)"),
                                     {{QStringLiteral("codigo_empresa"), vCodigoEmpresa}}));
    const QString layout = Layout();
    const auto escolhe = [&](const char* coluna, const QString& servico) {
        vIdApi = Q_Parametros.value(QString::fromLatin1(coluna)).toInt();
        SetCaption(QStringLiteral("Integração Monioramento de Viagem - ") + servico);
    };
    if (layout == u"P")
        escolhe("ID_API_CARGA_PATHFIND", QStringLiteral("PathFind"));
    else if (layout == u"T")
        escolhe("ID_API_CARGA_TRAFEGUS", QStringLiteral("Trafegus"));
    else if (layout == u"X")
        escolhe("ID_API_RAVEX", QStringLiteral("Ravex"));
    else if (layout == u"A")
        escolhe("ID_API_APISUL", QStringLiteral("ApisulLog"));
    CarregaDadosRomaneio(vCodigoEmpresa, vSequencialRomaneio);
}

void TF_IntegracaoMonitoramentoViagens::CarregaDadosRomaneio(int codigoEmpresa, double sequencialRomaneio)
{
    const QVariantMap chave{{QStringLiteral("codigo_empresa"), codigoEmpresa},
                            {QStringLiteral("sequencial_romaneio"), sequencialRomaneio}};
    Q_Romaneio = LeLinhas(Db(), QString::fromUtf8(kSqlRomaneio), chave);
    for (LinhaDados& linha : Q_Romaneio)
        linha[QStringLiteral("TIPO_RODADO")] = TipoRodadoTrafegus(linha.value(QStringLiteral("TIPO_RODADO")).toString());
    const LinhaDados romaneio = Romaneio();
    dbRomaneio->SetCaption(romaneio.value(QStringLiteral("SEQUENCIAL_ROMANEIO")).toString());
    dbPlaca->SetCaption(romaneio.value(QStringLiteral("PLACA_VEICULO")).toString());
    dbCodTransportador->SetCaption(romaneio.value(Layout() == u"P" ? QStringLiteral("CODIGO_MOTORISTA")
                                                                     : QStringLiteral("ID_ENTIDADE_MOTORISTA"))
                                       .toString());
    dbTransportador->SetCaption(romaneio.value(QStringLiteral("NOME")).toString());
    if (Layout() == u"T") {
        Q_BuscaAjudanteRomaneio = Primeira(LeLinhas(Db(), QString::fromUtf8(kSqlAjudante), chave));
        Q_InserirViagemTrafegus = Primeira(LeLinhas(Db(), SqlInserirViagemTrafegus(), chave));
    }
}

void TF_IntegracaoMonitoramentoViagens::FalhaValidacao(const QString& titulo, const QString& detalhe,
                                                       const QString& mensagem)
{
    Pendente(999, titulo, QString(), detalhe);
    exibirLog(mensagem, Qt::red);
    vErro = true;
}

bool TF_IntegracaoMonitoramentoViagens::ValidaApiMonitoramento(const QString& integracao, const QString& s,
                                                                const QString& romaneio)
{
    bool resultado = true;
    const auto falha = [&](const QString& titulo, const QString& detalhe, const QString& mensagem) {
        FalhaValidacao(titulo, detalhe, mensagem);
        resultado = false;
    };
    const QString semApi = QStringLiteral("Atenção, API para comunicação com sistema de monitoramento não parametrizada. "
                                          "Verifique nos Parâmetros Comerciais, aba Sistema Monitoramento");
    if (integracao == u"P") {
        if (Nulo(Q_Parametros, "ID_API_CARGA_PATHFIND"))
            falha(QStringLiteral("Parametrização"), QStringLiteral("API não encontrada"), semApi);
        else if (s != u"3" && actionButton == u"Cancela")
            falha(QStringLiteral("Validação Romaneio "), QStringLiteral("Viagem não liberada"),
                  QStringLiteral("Atenção viagem não liberada!"));
    } else if (integracao == u"T") {
        if (Nulo(Q_Parametros, "ID_API_CARGA_TRAFEGUS"))
            falha(QStringLiteral("Parametrização"), QStringLiteral("API não encontrada"), semApi);
        else if (Nulo(Q_Parametros, "CODIGO_PGR_PADRAO"))
            falha(QStringLiteral("Parametrização"), QStringLiteral("Código PGR Padrão não encontrada"),
                  QStringLiteral("Atenção, Código PGR Padrão para comunicação com sistema de monitoramento não "
                                 "parametrizada. Verifique nos Parâmetros Comerciais, aba Sistema Monitoramento"));
        if (s == u"1" && actionButton == u"Envia")
            falha(QStringLiteral("Validação Romaneio Trafegus"), romaneio,
                  QStringLiteral("Atenção Viagem Agendada, utilize a opção resolve!"));
        if (s == u"3" && actionButton == u"Cancela")
            falha(QStringLiteral("Validação Romaneio Trafegus"), romaneio, QStringLiteral("Atenção, Viagem Cancelada"));
    } else if (integracao == u"X") {
        if (Nulo(Q_Parametros, "ID_API_RAVEX"))
            falha(QStringLiteral("Parametrização"), QStringLiteral("API não encontrada"), semApi);
    }
    return resultado;
}

bool TF_IntegracaoMonitoramentoViagens::ValidaSituacaoViagem(const QString& integracao, const QString& s,
                                                             const QString& romaneio)
{
    bool resultado = true;
    const auto falha = [&](const QString& titulo, const QString& mensagem) {
        FalhaValidacao(titulo, romaneio, mensagem);
        resultado = false;
    };
    const bool p = integracao == u"P";
    const QString titulo = p ? QStringLiteral("Validação Romaneio Pathfind") : QStringLiteral("Validação Romaneio Trafegus");
    if (s == u"0" && actionButton == u"Resolve")
        falha(titulo, QStringLiteral("Atenção, viagem não enviada, utilize o botão Envia"));
    if (s == u"3" && (actionButton == u"Envia" || actionButton == u"Resolve"))
        falha(titulo, p ? QStringLiteral("Viagem Liberada") : QStringLiteral("Atenção Viagem Cancelada"));
    if (s == u"2" && actionButton == u"Envia")
        falha(titulo, p ? QStringLiteral("Viagem em Liberação, utilize a opção Resolve") : QStringLiteral("Atenção Viagem Enviada!"));
    return resultado;
}

bool TF_IntegracaoMonitoramentoViagens::ValidaPedidosPathfind(bool validoAteAqui)
{
    const ListaDados semRota = LeLinhas(
        Db(), QStringLiteral("SELECT ROTA_MONITORAMENTO_ID, SEQUENCIAL_PEDIDO FROM VORNA_VEN.PEDIDO WHERE "
                             "SEQUENCIAL_ROMANEIO = :sequencial_romaneio AND ROTA_MONITORAMENTO_ID IS NULL "
                             "ORDER BY SEQUENCIAL_PEDIDO"),
        {{QStringLiteral("sequencial_romaneio"), vSequencialRomaneio}});
    if (!semRota.empty()) {
        FalhaValidacao(QStringLiteral("Validação Romaneio"), QStringLiteral("Pedido sem id de monitoramento"),
                       QStringLiteral("Atenção, pedido ") + semRota.front().value(QStringLiteral("SEQUENCIAL_PEDIDO")).toString() +
                           QStringLiteral(" não possui id de monitoramento informado "));
        return false;
    }
    // The points are looked for only once everything else holds.
    if (!validoAteAqui)
        return false;
    Q_ValidaRotaMonitoramentoPOI = LeLinhas(
        Db(), QStringLiteral("SELECT ROTA_MONITORAMENTO_POI, ROTA_MONITORAMENTO_ID, MIN(SEQUENCIAL_PEDIDO) SEQUENCIAL_PEDIDO "
                             "FROM VORNA_VEN.PEDIDO WHERE SEQUENCIAL_ROMANEIO = :sequencial_romaneio AND "
                             "ROTA_MONITORAMENTO_POI IS NOT NULL GROUP BY ROTA_MONITORAMENTO_POI, ROTA_MONITORAMENTO_ID "
                             "ORDER BY MIN(SEQUENCIAL_PEDIDO)"),
        {{QStringLiteral("sequencial_romaneio"), vSequencialRomaneio}});
    if (Q_ValidaRotaMonitoramentoPOI.empty()) {
        FalhaValidacao(QStringLiteral("Validação Romaneio"), QStringLiteral("Pedido sem poi de monitoramento"),
                       QStringLiteral("Atenção, pedido ") + Romaneio().value(QStringLiteral("SEQUENCIAL_PEDIDO")).toString() +
                           QStringLiteral(" não possui poi de monitoramento informado "));
        return false;
    }
    return true;
}

bool TF_IntegracaoMonitoramentoViagens::ValidaParametrizacao(double, const QString& integracao)
{
    Q_ValidaStatusRomaneio = Primeira(LeLinhas(
        Db(), QStringLiteral("SELECT NVL(STATUS_MONITORAMENTO, '0') STATUS_MONITORAMENTO, ID_INTEGRACAO_APISUL FROM "
                             "VORNA_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = :sequencial_romaneio"),
        {{QStringLiteral("sequencial_romaneio"), vSequencialRomaneio}}));
    const QString s = Q_ValidaStatusRomaneio.value(QStringLiteral("STATUS_MONITORAMENTO"), QStringLiteral("0")).toString().trimmed();
    const QString romaneio = TextoRomaneio();
    // Every failing check is told, not only the first.
    bool resultado = ValidaApiMonitoramento(integracao, s, romaneio);
    if (integracao != u"X")
        resultado = ValidaSituacaoViagem(integracao, s, romaneio) && resultado;
    if (integracao == u"P")
        resultado = ValidaPedidosPathfind(resultado);
    return resultado;
}

// ---------------------------------------------------------------- frame

void TF_IntegracaoMonitoramentoViagens::Pendente(int status, const QString& recurso, const QString& envio,
                                                 const QString& identificador)
{
    vStatusCode = status;
    vRecurso = recurso;
    vJsonEnvio = envio;
    vIdentificador = identificador;
}

void TF_IntegracaoMonitoramentoViagens::exibirLog(const QString& texto, const QColor& cor)
{
    // The form keeps every line, also when a manager's log shows them: the
    // manager reads the form's text after an unattended send.
    memoRetorno->AddLine(texto, cor, ui::LineStyle{.bold = cor != QColor(Qt::black)});
    if (LogGerenciador)
        LogGerenciador(texto, cor);
    memoRetorno->repaint();
    QCoreApplication::processEvents();
}

double TF_IntegracaoMonitoramentoViagens::Sequence(const QString& nome)
{
    return payments::RetornaSequencial(Db(), nome);
}

void TF_IntegracaoMonitoramentoViagens::VerificaStatusRetorno(int status)
{
    const QString texto = TextoStatusRetorno(status);
    if (!texto.isEmpty())
        throw std::runtime_error(texto.toStdString());
}

bool TF_IntegracaoMonitoramentoViagens::VerificaRecurso(double idApi, const QString& recurso, const QString& recursoPendente)
{
    Q_ParametrosIntegracao = Primeira(LeLinhas(Db(), QStringLiteral(R"(SELECT A.ID_INTEGRACAO_API, A.NOME INTEGRACAO,
        TRIM(A.DOMINIO) OPERADOR, A.USUARIO, A.SENHA, TRIM(A.TOKEN) TOKEN, UPPER(R.NOME_RECURSO) NOME_RECURSO,
        R.NOME_RECURSO NOME_RECURSO_ORIGINAL, A.URL || R.STORED_PROCEDURE RECURSO, R.ID_INTEGRACAO_RECURSO,
        R.PONTEIRO_INTEGRACAO FROM VORNA_MAT.INTEGRACAO_API A, VORNA_MAT.INTEGRACAO_RECURSO R
        WHERE R.ID_INTEGRACAO_API = A.ID_INTEGRACAO_API AND A.ID_INTEGRACAO_API = :id_integracao_api
          AND UPPER(R.NOME_RECURSO) = UPPER(:nome_recurso))"),
                                                 {{QStringLiteral("id_integracao_api"), qlonglong(idApi)},
                                                  {QStringLiteral("nome_recurso"), recurso}}));
    if (Nulo(Q_ParametrosIntegracao, "USUARIO") || Nulo(Q_ParametrosIntegracao, "SENHA")) {
        Pendente(999, recursoPendente, QString(), QStringLiteral("Autenticação Pendente"));
        exibirLog(QStringLiteral("Atenção, recurso login não parametrizado no Console de Integração"), Qt::red);
        return false;
    }
    if (Q_ParametrosIntegracao.value(QStringLiteral("NOME_RECURSO")).toString() != recurso.toUpper()) {
        Pendente(999, recursoPendente, QString(), QStringLiteral("Recurso Pendente"));
        exibirLog(QStringLiteral("Atenção, recurso %1 não parametrizado na API %2, verifique no console de Integração.")
                      .arg(recurso, FloatToStr(idApi)),
                  Qt::red);
        return false;
    }
    return true;
}

ClienteRest::Resposta TF_IntegracaoMonitoramentoViagens::Executa(const QByteArray& metodo, const QString& endereco,
                                                                 const QByteArray& corpo, const QByteArray& tipo,
                                                                 ClienteRest::Corpo conteudo)
{
    if (Layout() == u"T") {
        const QString codigo = CodigoAplicacaoTrafegus();
        if (codigo.isEmpty())
            throw std::runtime_error("Código de aplicação Trafegus não configurado na instalação.");
        rest_.DefineCabecalhos({{"X-App-Trafegus", codigo.toLatin1()}});
    } else {
        rest_.DefineCabecalhos({});
    }
    return rest_.Executa(metodo, endereco, corpo, tipo, conteudo);
}

namespace {

// The token the service handed back, under its layout's name.
QString TokenDaResposta(const QByteArray& corpo, const char* nome)
{
    const auto documento = nlohmann::ordered_json::parse(corpo.toStdString());
    if (!documento.is_object())
        throw std::runtime_error("resposta não é um objeto");
    if (!documento.contains(nome) || !documento[nome].is_string())
        throw std::runtime_error("resposta sem token");
    return QString::fromStdString(documento[nome].get<std::string>());
}

} // namespace

ClienteRest::Resposta TF_IntegracaoMonitoramentoViagens::PedeTokenMonitoramento(const QString& layout, const QString& usuario,
                                                                                const QString& senha)
{
    if (layout == u"X") {
        QUrlQuery campos;
        campos.addQueryItem(QStringLiteral("password"), senha);
        campos.addQueryItem(QStringLiteral("username"), usuario);
        campos.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("password"));
        return Executa("POST", Endereco(), campos.query(QUrl::FullyEncoded).toUtf8(), "application/x-www-form-urlencoded");
    }
    nlohmann::ordered_json corpo;
    corpo["operationCode"] = Q_ParametrosIntegracao.value(QStringLiteral("OPERADOR")).toString().toStdString();
    corpo["userCode"] = usuario.toStdString();
    corpo["uuid"] = senha.toStdString();
    return Executa("POST", Endereco(), QByteArray::fromStdString(corpo.dump()), "application/json",
                   ClienteRest::Corpo::ComSenha);
}

bool TF_IntegracaoMonitoramentoViagens::RenovaTokenMonitoramento(double idApi, const QString& recurso, const QString& layout,
                                                                 const QString& usuario, const QString& senha)
{
    rest_.LimpaAutorizacao();
    rest_.Reinicia();
    try {
        const ClienteRest::Resposta resposta = PedeTokenMonitoramento(layout, usuario, senha);
        accessToken = TokenDaResposta(resposta.corpo, layout == u"X" ? "access_token" : "token");
        payments::Executa(Db(), QStringLiteral("UPDATE VORNA_MAT.INTEGRACAO_API SET TOKEN = :token WHERE ID_INTEGRACAO_API = :id"),
                          {{QStringLiteral("token"), accessToken}, {QStringLiteral("id"), qlonglong(idApi)}});
        GravaLogIntegracao(recurso, 0, idApi, resposta.status, TextoRomaneio(), QString(), QString(),
                           QStringLiteral("Atualização Token"));
        return true;
    } catch (const std::exception& erro) {
        Pendente(rest_.Ultima().status, QStringLiteral("Authenticate"), QString(), QStringLiteral("Validação Token Pendente"));
        // No answer came (the call was refused or never arrived): the
        // reason is the failure's own text.
        exibirLog(QStringLiteral("Erro ao executar ") + (rest_.Ultima().status == 0 ? QString::fromUtf8(erro.what())
                                                                                    : rest_.Ultima().Texto()),
                  Qt::red);
        vErro = true;
        GravaLogIntegracao(recurso, 0, idApi, 999, TextoRomaneio(), QString(), QString(),
                           QStringLiteral("Atualização Token Falha"));
        return false;
    }
}

bool TF_IntegracaoMonitoramentoViagens::Autenticacao(double idApi, const QString& recurso)
{
    bool resultado = true;
    exibirLog(QStringLiteral("Executando Autenticação"));
    if (!VerificaRecurso(idApi, recurso, QStringLiteral("Authenticate"))) {
        resultado = false;
        vErro = true;
    }
    if (vErro)
        Abort();
    const QString layout = Layout();
    const QString usuario = Q_ParametrosIntegracao.value(QStringLiteral("USUARIO")).toString();
    const QString senha = Q_ParametrosIntegracao.value(QStringLiteral("SENHA")).toString();
    if (layout == u"P" || layout == u"X") {
        // The stored token serves for two hours from its pointer.
        const QString token = Q_ParametrosIntegracao.value(QStringLiteral("TOKEN")).toString();
        const QDateTime ponteiro = Q_ParametrosIntegracao.value(QStringLiteral("PONTEIRO_INTEGRACAO")).toDateTime();
        const bool valido = !token.isEmpty() && ponteiro.isValid() &&
                            QDateTime::currentDateTime() <= ponteiro.addSecs(120 * 60);
        if (valido)
            accessToken = token;
        else if (!RenovaTokenMonitoramento(idApi, recurso, layout, usuario, senha))
            resultado = false;
        rest_.DefineAutorizacao(net::BearerAuthorization(accessToken));
    } else if (layout == u"T") {
        rest_.DefineAutorizacao(net::BasicAuthorization(usuario, senha));
    } else {
        rest_.LimpaAutorizacao();
    }
    return resultado;
}

void TF_IntegracaoMonitoramentoViagens::GravaLogIntegracao(const QString& recurso, int tipo, double idApi, int status,
                                                           const QString& chave, const QString& envio,
                                                           const QString& retorno, const QString& identificador)
{
    if (adiaLog_) {
        logsAdiados_.push_back({recurso, tipo, idApi, status, chave, envio, retorno, identificador});
        return;
    }
    const QString identificadorLog = IdentificadorLog(identificador, tipo);
    const ListaDados linhas = LeLinhas(
        Db(), QStringLiteral("SELECT ID_INTEGRACAO_RECURSO FROM VORNA_MAT.INTEGRACAO_RECURSO WHERE "
                             "ID_INTEGRACAO_API = :id AND UPPER(NOME_RECURSO) = UPPER(:nome)"),
        {{QStringLiteral("id"), qlonglong(idApi)}, {QStringLiteral("nome"), recurso}});
    if (linhas.empty())
        return;
    const QVariant idRecurso = linhas.front().value(QStringLiteral("ID_INTEGRACAO_RECURSO"));
    const QString mensagem = Layout() == u"T" ? vMsgRetorno : retorno.left(2000);
    payments::Executa(
        Db(),
        QStringLiteral("INSERT INTO VORNA_MAT.INTEGRACAO_LOG (ID_INTEGRACAO_LOG, ID_INTEGRACAO_RECURSO, TIMESTAMP_LOG, "
                       "IDENTIFICADOR, CHAVE, SITUACAO, JSON_ENVIO, JSON_RETORNO, MENSAGEM_RETORNO, RESOLVE_INTEGRACAO) "
                       "VALUES (:id, :recurso, :momento, :identificador, :chave, :situacao, :envio, :retorno, :mensagem, :resolve)"),
        {{QStringLiteral("id"), qlonglong(Sequence(QStringLiteral("vorna_mat.sq_integracao_log")))},
         {QStringLiteral("recurso"), idRecurso},
         {QStringLiteral("momento"), QDateTime::currentDateTime()},
         {QStringLiteral("identificador"), identificadorLog},
         {QStringLiteral("chave"), chave},
         {QStringLiteral("situacao"), SituacaoPorStatus(status)},
         {QStringLiteral("envio"), envio, true},
         {QStringLiteral("retorno"), retorno.left(2000), true},
         {QStringLiteral("mensagem"), mensagem, true},
         {QStringLiteral("resolve"), ResolvePorStatus(status)}});
    if (recurso != u"obterRotas")
        payments::Executa(Db(),
                          QStringLiteral("UPDATE VORNA_MAT.INTEGRACAO_RECURSO SET PONTEIRO_INTEGRACAO = :agora "
                                         "WHERE ID_INTEGRACAO_RECURSO = :recurso"),
                          {{QStringLiteral("agora"), QDateTime::currentDateTime()}, {QStringLiteral("recurso"), idRecurso}});
}

void TF_IntegracaoMonitoramentoViagens::GravaLogsAdiados()
{
    adiaLog_ = false;
    std::vector<LogAdiado> logs;
    logs.swap(logsAdiados_);
    for (const LogAdiado& l : logs)
        GravaLogIntegracao(l.recurso, l.tipo, l.idApi, l.status, l.chave, l.envio, l.retorno, l.identificador);
}

void TF_IntegracaoMonitoramentoViagens::AtualizaRomaneio(const QString& coluna, const QVariant& valor)
{
    // Only the program's own column names reach the text.
    static const QStringList colunas{QStringLiteral("STATUS_MONITORAMENTO"), QStringLiteral("ID_VIAGEM_TRAFEGUS"),
                                     QStringLiteral("ID_VIAGEM_MONITORAMENTO")};
    if (!colunas.contains(coluna))
        throw std::logic_error("coluna do romaneio desconhecida");
    payments::Executa(Db(), QStringLiteral("UPDATE VORNA_VEN.ROMANEIO SET ") + coluna +
                                QStringLiteral(" = :valor WHERE SEQUENCIAL_ROMANEIO = :romaneio"),
                      {{QStringLiteral("valor"), valor}, {QStringLiteral("romaneio"), vSequencialRomaneio}});
}

// ---------------------------------------------------------------- roads and buttons

void TF_IntegracaoMonitoramentoViagens::ExecutaBotao(const QString& acao, const std::function<void()>& road,
                                                     bool mapeia, bool casoUrl)
{
    if (emRoad_)
        return;
    emRoad_ = true;
    const QList<ui::Button*> botoes{btn_Envia, btnCorrige, btnCancela, btnEnviaCarga, btnProcessaRetorno,
                                    btnCancelaRota, btnEnviaPedidos};
    for (ui::Button* b : botoes)
        b->setEnabled(false);
    struct Reabre {
        const QList<ui::Button*>& botoes;
        bool& emRoad;
        ~Reabre()
        {
            for (ui::Button* b : botoes)
                b->setEnabled(true);
            emRoad = false;
        }
    } reabre{botoes, emRoad_};

    actionButton = acao;
    vRecurso.clear();
    vJsonEnvio.clear();
    vJsonRetorno.clear();
    vIdentificador.clear();
    try {
        road();
    } catch (const std::exception& erro) {
        vJsonRetorno = QString::fromUtf8(erro.what());
        if (mapeia) {
            vJsonRetorno = TextoFalhaEnvio(rest_.Ultima().status, vJsonRetorno, casoUrl);
            exibirLog(vJsonRetorno, Qt::red);
        } else {
            exibirLog(vJsonRetorno);
        }
        const QString recurso = mapeia ? vRecurso : RecursoAberto();
        GravaLogIntegracao(recurso, 0, vIdApi, vStatusCode, TextoRomaneio(), vJsonEnvio, vJsonRetorno, vIdentificador);
    }
}

void TF_IntegracaoMonitoramentoViagens::btn_EnviaClick()
{
    ExecutaBotao(QStringLiteral("Envia"), [this] { OperacaoEnvia(vIdApi, Layout()); }, true, true);
}

void TF_IntegracaoMonitoramentoViagens::btnCorrigeClick()
{
    ExecutaBotao(QStringLiteral("Resolve"), [this] { OperacaoResolve(vIdApi, Layout()); }, false, true);
}

void TF_IntegracaoMonitoramentoViagens::btnCancelaClick()
{
    ui::PromptService& prompts = prompts_ ? *prompts_ : ui::InteractivePrompts();
    const int resposta = prompts.Ask({.text = QStringLiteral("Atenção! Confirma o cancelamento?!"),
                                      .icon = ui::mtConfirmation,
                                      .buttons = ui::mbYesNo,
                                      .unattended = ui::mrNo});
    if (resposta != ui::mrYes)
        return;
    ExecutaBotao(QStringLiteral("Cancela"), [this] { OperacaoCancela(vIdApi, Layout()); }, false, true);
}

void TF_IntegracaoMonitoramentoViagens::OperacaoEnvia(double idApi, const QString& integracao)
{
    vViagemFaturada = false;
    vErro = false;
    if (integracao == u"A") {
        if (Autenticacao(idApi, QStringLiteral("SMP")) && !vErro)
            btnApisulEnvia->Click();
        return;
    }
    if (!ValidaParametrizacao(idApi, integracao))
        return;
    if (!vErro && !Autenticacao(idApi, QStringLiteral("Authenticate")))
        return;
    if (vErro)
        return;
    if (integracao == u"P") {
        exibirLog(QStringLiteral("Integração Monitoramento de Viagens.."));
        if (ConfirmarCarregamento(idApi, QStringLiteral("confirmarCarregamento")))
            LiberarViagem(idApi, QStringLiteral("consultarliberacaoViagem"));
    } else if (integracao == u"T") {
        const auto passo = [this](bool ok) { return ok && !vErro; };
        if (!passo(BuscarVeiculoTrafegus(idApi, QStringLiteral("BuscarVeiculo"))))
            return;
        if (!passo(BuscarMotorista(idApi, QStringLiteral("BuscarMotorista"))))
            return;
        if (Q_BuscaAjudanteRomaneio.value(QStringLiteral("POSSUI_ENTREGADOR")).toInt() == 1 &&
            !passo(BuscarAjudante(idApi, QStringLiteral("BuscarAjudante"))))
            return;
        if (!passo(BuscarTransportador(idApi, QStringLiteral("BuscarTransportador"))))
            return;
        if (!passo(InserirViagem(idApi, QStringLiteral("InserirViagem"))))
            return;
        AtualizarViagem(idApi, QStringLiteral("AtualizarViagem"));
    } else if (integracao == u"X") {
        EnviaRavex(idApi);
    }
}

void TF_IntegracaoMonitoramentoViagens::OperacaoResolve(double idApi, const QString& integracao)
{
    if (integracao == u"A") {
        if (Autenticacao(idApi, QStringLiteral("SMP")))
            btnApisulBusca->Click();
        return;
    }
    if (!ValidaParametrizacao(idApi, integracao))
        return;
    if (!Autenticacao(idApi, QStringLiteral("Authenticate")))
        return;
    const QString s = Q_ValidaStatusRomaneio.value(QStringLiteral("STATUS_MONITORAMENTO")).toString().trimmed();
    if (integracao == u"P") {
        if (s == u"1" && !LiberarViagem(idApi, QStringLiteral("liberarViagem")))
            return;
        if (s == u"2" && !ConsultarLiberacaoViagem(idApi, QStringLiteral("consultaliberacaoViagem")))
            return;
    } else if (integracao == u"T") {
        if (s == u"1")
            AtualizarViagem(idApi, QStringLiteral("AtualizarViagem"));
    }
}

void TF_IntegracaoMonitoramentoViagens::OperacaoCancela(double idApi, const QString& integracao)
{
    if (integracao == u"A") {
        if (vErro || Autenticacao(idApi, QStringLiteral("SMP")))
            btnApisulCancela->Click();
        return;
    }
    if (!ValidaParametrizacao(idApi, integracao))
        return;
    if (!vErro && !Autenticacao(idApi, QStringLiteral("Authenticate")))
        return;
    const QString s = Q_ValidaStatusRomaneio.value(QStringLiteral("STATUS_MONITORAMENTO")).toString().trimmed();
    if (integracao == u"P") {
        // A refused revert has written its own lines; nothing else follows it.
        ReverterLiberacaoViagem(idApi, QStringLiteral("reverterliberacaoViagem"));
    } else if (integracao == u"T") {
        if (s == u"1" || s == u"2")
            CancelarViagem(idApi, QStringLiteral("cancelarViagem"));
    } else if (integracao == u"X") {
        cancelarViagemFaturada(idApi, QStringLiteral("cancelarViagemFaturada"));
    }
}

} // namespace ne::logistics
