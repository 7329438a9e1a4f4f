// The ApisulLog SMP of a load list on the trip form (layout "A"): the send
// builds the SMP from the load list, its vehicle and trailers, driver and
// delivery places and inserts it; the search reads it back and frees the load
// list when the service cancelled, did not approve or refused it; the cancel
// cancels it and frees the load list. The SMP a load list holds is kept as
// "number/year" in ID_INTEGRACAO_APISUL.
#include "logistics/monitoramento_viagens.h"

#include "core/string_utils.h"
#include "logistics/soap/smp.h"
#include "payments/integracao_rest.h"
#include "platform/util/abort.h"
#include "platform/util/format.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace ne::logistics {

using net::soap::Object;

namespace {

// The SMP a load list holds: the number before the first "/", the year after
// it; an id without "/" has a year and no number.
struct SmpDoRomaneio {
    std::optional<QString> numero, ano;
};

SmpDoRomaneio LeSmpApisul(data::Database& db, int empresa, double romaneio)
{
    const ListaDados linhas = LeLinhas(
        db,
        QStringLiteral("SELECT NVL(STATUS_MONITORAMENTO, '0') STATUS_MONITORAMENTO, ID_INTEGRACAO_APISUL "
                       "FROM VORNA_VEN.ROMANEIO WHERE CODIGO_EMPRESA = :codigo_empresa "
                       "AND SEQUENCIAL_ROMANEIO = :sequencial_romaneio"),
        {{QStringLiteral("codigo_empresa"), empresa}, {QStringLiteral("sequencial_romaneio"), romaneio}});
    SmpDoRomaneio smp;
    const QString id = linhas.empty() ? QString() : linhas.front().value(QStringLiteral("ID_INTEGRACAO_APISUL")).toString();
    if (id.isEmpty())
        return smp;
    const qsizetype barra = id.indexOf(u'/');
    if (barra < 0) {
        smp.ano = id;
        return smp;
    }
    if (barra > 0)
        smp.numero = id.left(barra);
    if (barra + 1 < id.size())
        smp.ano = id.mid(barra + 1);
    return smp;
}

QString SemAcentosApisul(QString texto)
{
    return texto.replace(u'Ç', u'C').replace(u'Ã', u'A').replace(u'Õ', u'O');
}

QString SemSeparadoresPlaca(const QVariant& placa)
{
    QString p = placa.toString();
    p.remove(u' ').remove(u'-');
    return p;
}

// One point of the trip: the company first, then the delivery places of the
// load list's orders, grouped, with the invoice totals of their orders.
struct PontoApisul {
    QString codigo, nome, endereco, numero, cidade, bairro, estado, cep, latitude, longitude, cnpj;
    QVariant ordem;  // loading order; null for the company
    std::optional<double> valor;
    bool empresa = false;
};

// The company's own address opens the trip.
std::vector<PontoApisul> SedeApisul(data::Database& db, int empresa)
{
    std::vector<PontoApisul> pontos;
    const ListaDados sede = LeLinhas(db,
                                     QStringLiteral("SELECT CODIGO_EMPRESA, RAZAO_SOCIAL, ENDERECO, NUMERO, CIDADE, UF, "
                                                    "CEP FROM VORNA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :codigo_empresa"),
                                     {{QStringLiteral("codigo_empresa"), empresa}});
    for (const LinhaDados& l : sede) {
        PontoApisul p;
        p.empresa = true;
        p.codigo = l.value(QStringLiteral("CODIGO_EMPRESA")).toString();
        p.nome = l.value(QStringLiteral("RAZAO_SOCIAL")).toString();
        p.endereco = l.value(QStringLiteral("ENDERECO")).toString();
        p.numero = l.value(QStringLiteral("NUMERO")).toString();
        p.cidade = l.value(QStringLiteral("CIDADE")).toString();
        p.estado = l.value(QStringLiteral("UF")).toString();
        p.cep = l.value(QStringLiteral("CEP")).toString();
        pontos.push_back(p);
    }
    return pontos;
}

// An order's delivery place as the service takes it; none for a place abroad.
std::optional<PontoApisul> PontoDoPedidoApisul(const LinhaDados& l)
{
    const QString uf = l.value(QStringLiteral("UF")).toString().trimmed().toUpper();
    if (uf.isEmpty() || uf == u"EX")
        return std::nullopt;  // places abroad are not points of the trip
    PontoApisul p;
    p.codigo = l.value(QStringLiteral("CODIGO_CLIENTE")).toString();
    p.nome = SemAcentosApisul(l.value(QStringLiteral("RAZAO_SOCIAL")).toString()).left(60);
    p.numero = l.value(QStringLiteral("NUMERO")).toString().trimmed();
    const QString sufixo = QStringLiteral(",") + p.numero;
    p.endereco = SemAcentosApisul(l.value(QStringLiteral("ENDERECO")).toString().trimmed())
                     .left(std::max<qsizetype>(0, 50 - sufixo.size())) +
                 sufixo;
    p.cidade = l.value(QStringLiteral("CIDADE")).toString().left(30);
    p.bairro = l.value(QStringLiteral("BAIRRO")).toString().left(30);
    p.estado = uf;
    p.cep = core::SomenteNumeros(l.value(QStringLiteral("CEP")).toString());
    p.latitude = l.value(QStringLiteral("LATITUDE")).toString();
    p.longitude = l.value(QStringLiteral("LONGITUDE")).toString();
    p.cnpj = l.value(QStringLiteral("CGC")).toString();
    p.ordem = l.value(QStringLiteral("ORDEM_CARREGAMENTO"));
    const QVariant valor = l.value(QStringLiteral("VALOR"));
    if (!valor.isNull())
        p.valor = valor.toDouble();
    return p;
}

// Orders delivered at the same place in the same loading order are one
// point, with their invoices' totals summed.
void AgrupaPontoApisul(std::vector<PontoApisul>& clientes, const PontoApisul& p)
{
    const auto mesmo = std::find_if(clientes.begin(), clientes.end(), [&](const PontoApisul& o) {
        return o.codigo == p.codigo && o.nome == p.nome && o.endereco == p.endereco && o.cidade == p.cidade &&
               o.bairro == p.bairro && o.estado == p.estado && o.cep == p.cep && o.latitude == p.latitude &&
               o.longitude == p.longitude && o.cnpj == p.cnpj && o.ordem == p.ordem;
    });
    if (mesmo == clientes.end()) {
        clientes.push_back(p);
    } else if (p.valor) {
        mesmo->valor = mesmo->valor.value_or(0) + *p.valor;
    }
}

std::vector<PontoApisul> PontosApisul(data::Database& db, int empresa, double romaneio)
{
    std::vector<PontoApisul> pontos = SedeApisul(db, empresa);
    const ListaDados pedidos = LeLinhas(db, QStringLiteral(R"(SELECT CL.CODIGO_CLIENTE, CL.RAZAO_SOCIAL, CL.CGC,
       DECODE(PD.ID_LOCAL_ENTREGA, NULL, CL.ENDERECO, LE.ENDERECO) ENDERECO,
       DECODE(PD.ID_LOCAL_ENTREGA, NULL, CL.NUMERO, LE.NUMERO) NUMERO,
       DECODE(PD.ID_LOCAL_ENTREGA, NULL, CL.CIDADE, LE.CIDADE) CIDADE,
       DECODE(PD.ID_LOCAL_ENTREGA, NULL, CL.BAIRRO, LE.BAIRRO) BAIRRO,
       DECODE(PD.ID_LOCAL_ENTREGA, NULL, CL.UF, LE.UF) UF,
       DECODE(PD.ID_LOCAL_ENTREGA, NULL, CL.CEP, LE.CEP) CEP,
       DECODE(PD.ID_LOCAL_ENTREGA, NULL, CL.REFE_LATITUDE, LE.REFE_LATITUDE) LATITUDE,
       DECODE(PD.ID_LOCAL_ENTREGA, NULL, CL.REFE_LONGITUDE, LE.REFE_LONGITUDE) LONGITUDE,
       PD.ORDEM_CARREGAMENTO,
       (SELECT SUM(NVL(NS.VALOR_TOTAL, 0)) FROM VORNA_MAT.NOTA_SAIDA NS
         WHERE NS.SEQUENCIAL_PEDIDO = PD.SEQUENCIAL_PEDIDO) VALOR
  FROM VORNA_VEN.PEDIDO PD
  JOIN VORNA_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = NVL(PD.CODIGO_CLIENTE_REMESSA, PD.CODIGO_CLIENTE)
  LEFT JOIN VORNA_FIN.LOCAL_ENTREGA LE ON LE.ID_LOCAL_ENTREGA = PD.ID_LOCAL_ENTREGA
 WHERE PD.SEQUENCIAL_ROMANEIO = :sequencial_romaneio AND NVL(PD.SITUACAO, 'A') <> 'C'
 ORDER BY PD.SEQUENCIAL_PEDIDO)"),
                                        {{QStringLiteral("sequencial_romaneio"), romaneio}});
    std::vector<PontoApisul> clientes;
    for (const LinhaDados& l : pedidos)
        if (const std::optional<PontoApisul> p = PontoDoPedidoApisul(l))
            AgrupaPontoApisul(clientes, *p);
    // Highest loading order first; places without one right after the company.
    std::stable_sort(clientes.begin(), clientes.end(), [](const PontoApisul& a, const PontoApisul& b) {
        if (a.ordem.isNull() != b.ordem.isNull())
            return a.ordem.isNull();
        return !a.ordem.isNull() && a.ordem.toDouble() > b.ordem.toDouble();
    });
    pontos.insert(pontos.end(), clientes.begin(), clientes.end());
    return pontos;
}

LinhaDados PrimeiraApisul(const ListaDados& linhas)
{
    return linhas.empty() ? LinhaDados{} : linhas.front();
}

int TokenApisul(const LinhaDados& recurso)
{
    const QString texto = recurso.value(QStringLiteral("TOKEN")).toString().trimmed();
    bool ok = false;
    const int token = texto.toInt(&ok);
    if (!ok)
        throw std::runtime_error(QStringLiteral("'%1' não é um valor inteiro válido").arg(texto).toStdString());
    return token;
}

QString TextoDecimalApisul(double valor)
{
    TFormatSettings ponto;
    ponto.DecimalSeparator = u'.';
    return FloatToStr(valor, ponto);
}

} // namespace

void TF_IntegracaoMonitoramentoViagens::EscreveMensagensApisul(const Object& resposta, const char* lista,
                                                               const QString& separador, const QColor& cor)
{
    for (const Object& m : resposta.Items(lista))
        exibirLog(QStringLiteral("Código: ") + m.Text("Codigo") + separador + m.Text("Mensagem"), cor);
}

void TF_IntegracaoMonitoramentoViagens::GravaLogApisul(const QString& identificador, const QString& envio,
                                                       const QString& retorno, int status)
{
    GravaLogIntegracao(Q_ParametrosIntegracao.value(QStringLiteral("NOME_RECURSO_ORIGINAL")).toString(), 0,
                       Q_ParametrosIntegracao.value(QStringLiteral("ID_INTEGRACAO_API")).toDouble(), status,
                       TextoRomaneio(), envio, retorno, identificador);
}

void TF_IntegracaoMonitoramentoViagens::LiberaRomaneioApisul()
{
    payments::Executa(Db(),
                      QStringLiteral("UPDATE VORNA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = '0', ID_INTEGRACAO_APISUL = NULL "
                                     "WHERE SEQUENCIAL_ROMANEIO = :sequencial_romaneio"),
                      {{QStringLiteral("sequencial_romaneio"), vSequencialRomaneio}});
}

namespace {

// The trip's start, its operation type, the shipper, the carrier and the
// load list's remarks.
void PreencheViagemSmp(data::Database& db, int empresa, double romaneio, const QString& cnpjEmbarcador, Object& smp)
{
    const LinhaDados r = PrimeiraApisul(LeLinhas(db, QStringLiteral(R"(SELECT T.CGC TRANSPORTADORA_CNPJ,
            R.DATA_SAIDA, R.HORARIO_SAIDA, R.OBSERVACOES, E.UF, R.ID_TIPO_OPERACAO_TRANSP
            FROM VORNA_VEN.ROMANEIO R JOIN VORNA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = R.CODIGO_EMPRESA
            JOIN VORNA_VEN.TRANSPORTADORA T ON T.SEQUENCIAL_TRANSPORTADORA = R.SEQUENCIAL_TRANSPORTADORA
            WHERE R.CODIGO_EMPRESA = :codigo_empresa AND R.SEQUENCIAL_ROMANEIO = :sequencial_romaneio)"),
                                                 {{QStringLiteral("codigo_empresa"), empresa},
                                                  {QStringLiteral("sequencial_romaneio"), romaneio}}));
    const QString inicio = r.value(QStringLiteral("DATA_SAIDA")).toDate().toString(QStringLiteral("yyyy-MM-dd")) + u'T' +
                           r.value(QStringLiteral("HORARIO_SAIDA")).toDateTime().time().toString(QStringLiteral("HH:mm:ss"));
    if (!QDateTime::fromString(inicio, Qt::ISODate).isValid())
        throw std::runtime_error(QStringLiteral("'%1' não é uma data e hora válida").arg(inicio).toStdString());
    smp.Set("DataInicioViagem", inicio);
    const LinhaDados tipo = PrimeiraApisul(LeLinhas(
        db,
        QStringLiteral("SELECT CODIGO_INTEGRACAO_APISULLOG FROM VORNA_VEN.TIPO_OPERACAO_TRANSP "
                       "WHERE ID_TIPO_OPERACAO_TRANSP = :id_tipo_operacao_transp"),
        {{QStringLiteral("id_tipo_operacao_transp"), r.value(QStringLiteral("ID_TIPO_OPERACAO_TRANSP"))}}));
    smp.Set("IdTipoOperacao", tipo.value(QStringLiteral("CODIGO_INTEGRACAO_APISULLOG")).toInt());
    const QString cnpjTransportadora = r.value(QStringLiteral("TRANSPORTADORA_CNPJ")).toString();
    smp.Set("CNPJEmbarcador", cnpjEmbarcador)
        .Set("CNPJTransportadora", cnpjTransportadora)
        .Set("Observacao", r.value(QStringLiteral("OBSERVACOES")).toString());
}

// The truck and its trailers; the truck carries the tracker.
void PreencheVeiculosSmp(data::Database& db, int empresa, double romaneio, Object& smp)
{
    const LinhaDados veiculo = PrimeiraApisul(LeLinhas(db, QStringLiteral(R"(SELECT R.PLACA_VEICULO, R.PLACA_CARRETA,
            R.PLACA_CARRETA2, TF.DESCRICAO TIPOFROTA, T.CGC TRANSPORTADORA_CNPJ, E.RASTREADOR, E.ID_FABRICANTE,
            E.ID_TIPO_COMUNICACAO
            FROM VORNA_VEN.ROMANEIO R JOIN VORNA_FRO.EQUIPAMENTO E ON E.CODIGO_EQUIPAMENTO = R.CODIGO_VEICULO
            LEFT JOIN VORNA_FRO.TIPO_FROTA TF ON TF.CODIGO_TIPO = E.CODIGO_TIPO
            JOIN VORNA_VEN.TRANSPORTADORA T ON T.SEQUENCIAL_TRANSPORTADORA = R.SEQUENCIAL_TRANSPORTADORA
            WHERE R.CODIGO_EMPRESA = :codigo_empresa AND R.SEQUENCIAL_ROMANEIO = :sequencial_romaneio)"),
                                                       {{QStringLiteral("codigo_empresa"), empresa},
                                                        {QStringLiteral("sequencial_romaneio"), romaneio}}));
    for (const char* coluna : {"PLACA_VEICULO", "PLACA_CARRETA", "PLACA_CARRETA2"}) {
        if (veiculo.isEmpty())
            break;
        const QString placa = SemSeparadoresPlaca(veiculo.value(QString::fromLatin1(coluna)));
        if (placa.isEmpty())
            continue;
        const bool cavalo = qstrcmp(coluna, "PLACA_VEICULO") == 0;
        const QString emitente = veiculo.value(QStringLiteral("TRANSPORTADORA_CNPJ")).toString();
        Object& v = smp.Append("Veiculos");
        v.Set("EmitenteCNPJ", emitente)
            .Set("IdTipoClassificacao", cavalo ? 1 : 2)
            .Set("TipoVeiculo", veiculo.value(QStringLiteral("TIPOFROTA")).toString())
            .Set("IdPerfil", 1)
            .Set("IdTipoFaturamento", 2)
            .Set("Placa", placa)
            .Set("Autonomo", true);
        if (cavalo)
            v.Append("Rastreadores")
                .Set("IdFabricante", veiculo.value(QStringLiteral("ID_FABRICANTE")).toInt())
                .Set("EmitenteCNPJ", emitente)
                .Set("Numero", veiculo.value(QStringLiteral("RASTREADOR")).toString())
                .Set("IdTipoComunicacao", int(quint8(veiculo.value(QStringLiteral("ID_TIPO_COMUNICACAO")).toInt())));
    }
}

void PreencheMotoristasSmp(data::Database& db, int empresa, double romaneio, Object& smp)
{
    for (const LinhaDados& m : LeLinhas(db, QStringLiteral(R"(SELECT F.NOME MOTORISTA_NOME, ET.CPF_CNPJ CPF_CNPJ_MOTO,
            DECODE(ET.TIPO_ENTIDADE, 'J', 2, 1) TIPOMOTORISTA
            FROM VORNA_VEN.ROMANEIO R JOIN VORNA_RH.FUNCIONARIO F ON F.CODIGO_FUNCIONARIO = R.CODIGO_MOTORISTA
            LEFT JOIN VORNA_VEN.ENTIDADE ET ON ET.ID_ENTIDADE = F.ID_ENTIDADE
            WHERE R.CODIGO_EMPRESA = :codigo_empresa AND R.SEQUENCIAL_ROMANEIO = :sequencial_romaneio)"),
                                        {{QStringLiteral("codigo_empresa"), empresa},
                                         {QStringLiteral("sequencial_romaneio"), romaneio}}))
        smp.Append("Motoristas")
            .Set("Nome", m.value(QStringLiteral("MOTORISTA_NOME")).toString())
            .Set("IdTipoMotorista", 1)
            .Set("NumeroDocumento", m.value(QStringLiteral("CPF_CNPJ_MOTO")).toString())
            .Set("IdTipoDocumento", m.value(QStringLiteral("TIPOMOTORISTA")).toInt());
}

// The first point is where the trip starts; every later one carries a load.
void PreenchePontosSmp(data::Database& db, int empresa, double romaneio, Object& smp)
{
    const std::vector<PontoApisul> pontos = PontosApisul(db, empresa, romaneio);
    for (size_t i = 0; i < pontos.size(); ++i) {
        const PontoApisul& p = pontos[i];
        Object& ponto = smp.Append("Pontos");
        ponto.Set("Identificador", p.codigo + QStringLiteral(" - ") + p.nome)
            .Set("Apelido", p.nome)
            // A client's address already ends in its number.
            .Set("Endereco", p.empresa ? p.endereco + u',' + p.numero : p.endereco)
            .Set("Cidade", p.cidade)
            .Set("Estado", p.estado)
            .Set("Pais", QStringLiteral("BR"))
            .Set("CEP", p.cep)
            .Set("TempoPermanencia", 1)
            .Set("IdTipoPontoSMP", i == 0 ? 1 : 2);
        if (i > 0)
            ponto.Append("Cargas")
                .Set("Projeto", QStringLiteral("DEMAIS PERCURSOS"))
                .Set("TipoCarga", QStringLiteral("DIVERSOS"))
                .Set("ValorCarga", p.valor ? TextoDecimalApisul(*p.valor) : QString());
    }
}

} // namespace

void TF_IntegracaoMonitoramentoViagens::btnApisulEnviaClick()
{
    const SmpDoRomaneio atual = LeSmpApisul(Db(), vCodigoEmpresa, vSequencialRomaneio);
    if (atual.ano) {
        exibirLog(QStringLiteral("Romaneio já possui SMP"), Qt::darkGreen);
        return;
    }
    mmRequest->clear();
    try {
        exibirLog(QStringLiteral("Enviando Romaneio:") + TextoRomaneio());
        const int token = TokenApisul(Q_ParametrosIntegracao);
        smp::Captura captura;
        // The request as it leaves, the token blanked, for the log rows.
        captura.requisicao = [this](const QByteArray& r) { mmRequest->setPlainText(QString::fromUtf8(r)); };
        auto servico = smp::GetISMP(smp::ConfiguracaoSMPInstalacao(), {}, std::move(captura));
        const smp::ContratoSMP& c = servico->Contrato();
        Object smp(&c.SMP());
        PreencheViagemSmp(Db(), vCodigoEmpresa, vSequencialRomaneio,
                          Q_Parametros.value(QStringLiteral("CNPJ_EMBARCADOR_APISULLOG")).toString(), smp);
        PreencheVeiculosSmp(Db(), vCodigoEmpresa, vSequencialRomaneio, smp);
        PreencheMotoristasSmp(Db(), vCodigoEmpresa, vSequencialRomaneio, smp);
        PreenchePontosSmp(Db(), vCodigoEmpresa, vSequencialRomaneio, smp);

        std::optional<Object> resposta;
        try {
            resposta = servico->InsereSMP(token, smp);
        } catch (const std::exception& erro) {
            const QString texto = QStringLiteral("Erro: ") + QString::fromUtf8(erro.what());
            exibirLog(texto, Qt::red);
            GravaLogApisul(QStringLiteral("InsereSMP"), mmRequest->toPlainText(), texto, 500);
            Abort();
        }
        RegistraSmpInserido(*resposta);
    } catch (const std::exception& erro) {
        const QString texto = QStringLiteral("Erro: ") + QString::fromUtf8(erro.what());
        exibirLog(texto, Qt::red);
        GravaLogApisul(QStringLiteral("InsereSMP"), mmRequest->toPlainText(), texto, 500);
    }
}

void TF_IntegracaoMonitoramentoViagens::RegistraSmpInserido(const Object& resposta)
{
    if (!resposta.Value("TransacaoOk").toBool()) {
        EscreveMensagensApisul(resposta, "MensagensErro", QStringLiteral(" - Mensagem: "), Qt::red);
        GravaLogApisul(QStringLiteral("InsereSMP"), mmRequest->toPlainText(), memoRetorno->Text(), 400);
        return;
    }
    const QString numero = QString::number(resposta.Value("NumeroSMP").toLongLong());
    const QString ano = QString::number(resposta.Value("AnoSMP").toLongLong());
    EscreveMensagensApisul(resposta, "MensagensSucesso", QStringLiteral(" - "), Qt::darkGreen);
    // A number from the service is an SMP there: kept also without success
    // messages, so a second send never makes a second SMP.
    if (resposta.Value("NumeroSMP").toLongLong() > 0)
        payments::Executa(Db(),
                          QStringLiteral("UPDATE VORNA_VEN.ROMANEIO SET STATUS_MONITORAMENTO = '7', "
                                         "ID_INTEGRACAO_APISUL = :id WHERE SEQUENCIAL_ROMANEIO = :sequencial_romaneio"),
                          {{QStringLiteral("id"), numero + u'/' + ano},
                           {QStringLiteral("sequencial_romaneio"), vSequencialRomaneio}});
    EscreveMensagensApisul(resposta, "MensagensAviso", QStringLiteral(" - "), Qt::blue);
    exibirLog(QStringLiteral("SMP Inserido"), Qt::darkGreen);
    GravaLogApisul(QStringLiteral("InsereSMP"), mmRequest->toPlainText(), memoRetorno->Text(), 200);
}

void TF_IntegracaoMonitoramentoViagens::btnApisulBuscaClick()
{
    const SmpDoRomaneio atual = LeSmpApisul(Db(), vCodigoEmpresa, vSequencialRomaneio);
    if (!atual.numero) {
        exibirLog(QStringLiteral("Romaneio não possui SMP, necessita ser enviado"), Qt::blue);
        return;
    }
    exibirLog(QStringLiteral("Iniciando Busca Romaneio:") + TextoRomaneio());
    const int token = TokenApisul(Q_ParametrosIntegracao);
    auto servico = smp::GetISMP(smp::ConfiguracaoSMPInstalacao());
    Object busca(&servico->Contrato().BuscaSMP());
    busca.Set("NumeroSMP", int(StrToInt(*atual.numero))).Set("AnoSMP", int(StrToInt(atual.ano.value_or(QString()))));
    std::optional<Object> resposta;
    try {
        resposta = servico->BuscaSMP(token, busca);
    } catch (const std::exception& erro) {
        const QString texto = QStringLiteral("Erro: ") + QString::fromUtf8(erro.what());
        exibirLog(texto, Qt::red);
        GravaLogApisul(QStringLiteral("BuscaSMP"), QString(), texto, 500);
        Abort();
    }
    if (!resposta->Value("TransacaoOk").toBool()) {
        EscreveMensagensApisul(*resposta, "MensagensErro", QStringLiteral(" - Mensagem: "), Qt::red);
        GravaLogApisul(QStringLiteral("BuscaSMP"), QString(), memoRetorno->Text(), 400);
        return;
    }
    const Object* smp = resposta->ChildOf("SMP");
    const QString status = smp ? smp->Text("Status") : QString();
    exibirLog(status, Qt::darkGreen);
    if (status == u"Cancelada" || status == u"Não aprovada" || status == u"Recusada") {
        exibirLog(QStringLiteral("Executando update para reutilização do SMP"), Qt::blue);
        LiberaRomaneioApisul();
        exibirLog(QStringLiteral("Update concluído"), Qt::darkGreen);
    }
    GravaLogApisul(QStringLiteral("BuscaSMP"), QString(), memoRetorno->Text(), 200);
}

void TF_IntegracaoMonitoramentoViagens::btnApisulCancelaClick()
{
    const int token = TokenApisul(Q_ParametrosIntegracao);
    const SmpDoRomaneio atual = LeSmpApisul(Db(), vCodigoEmpresa, vSequencialRomaneio);
    if (!atual.numero) {
        exibirLog(QStringLiteral("Romaneio não possui SMP, necessita ser enviado"), Qt::blue);
        return;
    }
    exibirLog(QStringLiteral("Cancelando Romaneio:") + TextoRomaneio());
    auto servico = smp::GetISMP(smp::ConfiguracaoSMPInstalacao());
    Object cancela(&servico->Contrato().CancelaSMP());
    cancela.Set("NumeroSMP", int(StrToInt(*atual.numero))).Set("AnoSMP", int(StrToInt(atual.ano.value_or(QString()))));
    std::optional<Object> resposta;
    try {
        resposta = servico->CancelaSMP(token, cancela);
    } catch (const std::exception& erro) {
        const QString texto = QStringLiteral("Erro: ") + QString::fromUtf8(erro.what());
        exibirLog(texto, Qt::red);
        GravaLogApisul(QStringLiteral("CancelamentoSMP"), QString(), texto, 400);
        Abort();
    }
    if (!resposta->Value("TransacaoOk").toBool()) {
        EscreveMensagensApisul(*resposta, "MensagensErro", QStringLiteral(" - Mensagem: "), Qt::red);
        GravaLogApisul(QStringLiteral("CancelamentoSMP"), QString(), memoRetorno->Text(), 400);
        return;
    }
    if (!resposta->Value("SMPCancelada").toBool())
        return;
    LiberaRomaneioApisul();
    GravaLogApisul(QStringLiteral("CancelamentoSMP"), QString(), memoRetorno->Text(), 200);
    exibirLog(QStringLiteral("Cancelamento SMP Concluído"), Qt::darkGreen);
}

} // namespace ne::logistics
