#include "logistics/soap/sivira.h"

#include "platform/net/net_error.h"
#include "platform/util/settings.h"

namespace ne::logistics::sivira {

using net::soap::Kind;
using net::soap::Member;
using net::soap::Object;
using net::soap::Type;

namespace {

Member Texto(const char* nome) { return Member{nome, Kind::Text}; }
Member Inteiro(const char* nome, bool nulo = false) { return Member{nome, Kind::Integer, nullptr, nulo}; }
Member Logico(const char* nome) { return Member{nome, Kind::Boolean}; }
Member Momento(const char* nome, bool nulo = false) { return Member{nome, Kind::DateTime, nullptr, nulo}; }
Member Numero(const char* nome, bool nulo = false) { return Member{nome, Kind::Decimal, nullptr, nulo}; }
Member ListaDe(const char* nome, const Type* item, const char* itemNome)
{
    return Member{nome, Kind::Object, item, false, true, itemNome};
}
Member Objeto(const char* nome, const Type* tipo) { return Member{nome, Kind::Object, tipo}; }

} // namespace

ConfiguracaoSivira ConfiguracaoInstalacao()
{
    ConfiguracaoSivira c;
    c.namespaceServico = InstallationSetting("NE_SIVIRA_NAMESPACE", QStringLiteral("sivira/namespace")).trimmed().toUtf8();
    c.enderecoPadrao = QUrl(InstallationSetting("NE_SIVIRA_URL", QStringLiteral("sivira/url")).trimmed());
    c.tempoConexaoMs =
        PositiveInstallationSetting("NE_SIVIRA_TEMPO_CONEXAO_MS", QStringLiteral("sivira/tempo_conexao_ms"), 10000);
    c.tempoTotalMs =
        PositiveInstallationSetting("NE_SIVIRA_TEMPO_LIMITE_MS", QStringLiteral("sivira/tempo_limite_ms"), 60000);
    c.autoridades = InstallationSetting("NE_SIVIRA_CA_BUNDLE", QStringLiteral("sivira/ca_bundle")).trimmed();
    return c;
}

struct ContratoSivira::Tipos {
    QByteArray ns;
    Type item, notaFiscal, entrega, viagem, retorno;
    Type importar, importarResposta, cancelar, cancelarResposta;

    explicit Tipos(const QByteArray& s) : ns(s)
    {
        item = {"Item", ns,
                {Inteiro("Sequencia"), Texto("Codigo"), Texto("Descricao"), Texto("Unidade"), Numero("Quantidade"),
                 Numero("ValorUnitario"), Numero("PesoUnitario"), Numero("PesoTotalBruto"), Numero("PesoTotalLiquido"),
                 Numero("PesoLiquidoUnitario"), Numero("CubagemUnitaria"), Texto("Lote"), Momento("ValidoAte", true),
                 Momento("FabricadoEm", true), Inteiro("DiasValidade")}};
        notaFiscal = {"NotaFiscal", ns,
                      {Inteiro("Sequencia"), Texto("Numero"), Inteiro("Serie", true), Texto("TipoOperacao"),
                       Texto("Referencia"), Momento("EstimativaInicio"), Momento("EstimativaFim"),
                       Numero("Peso", true), Numero("PesoLiquido", true), Numero("Cubagem", true),
                       Numero("Valor", true), Texto("Observacoes"), Texto("CodigoVendedor"), Texto("CodigoPromotor"),
                       Texto("CodigoSupervisor"), Texto("CodigoGerente"), Texto("IdVendedor"), Texto("NomeVendedor"),
                       Texto("FoneVendedor"), Texto("EmailVendedor"), Texto("NomeSupervisor"),
                       Texto("FoneSupervisor"), Texto("EmailSupervisor"), Texto("IdPromotor"), Texto("NomePromotor"),
                       Texto("FonePromotor"), Texto("EmailPromotor"), Texto("IdGerente"), Texto("NomeGerente"),
                       Texto("FoneGerente"), Texto("EmailGerente"), ListaDe("Itens", &item, "Item"),
                       Inteiro("DivisaoEmpresarial", true), Texto("NumeroOrdem"), Inteiro("QtdCaixas"),
                       Logico("OrdemEspecial"), Inteiro("NumeroPedido", true)}};
        entrega = {"Entrega", ns,
                   {Inteiro("Sequencia"), Texto("Codigo"), Texto("Referencia"), Numero("Latitude", true),
                    Numero("Longitude", true), Momento("EstimativaInicio"), Momento("EstimativaFim"),
                    Numero("Peso", true), Numero("Cubagem", true), Numero("Valor", true), Texto("Endereco"),
                    Texto("Bairro"), Texto("Cidade"), Texto("TipoCliente"),
                    ListaDe("NotasFiscais", &notaFiscal, "NotaFiscal"), Inteiro("QtdCaixas"),
                    Inteiro("TempoEntrega", true), Texto("IniRecebManha"), Texto("FimRecebManha"),
                    Texto("IniRecebTarde"), Texto("FimRecebTarde")}};
        viagem = {"Viagem", ns,
                  {Texto("Identificador"), Momento("EstimativaInicio"), Momento("EstimativaFim"),
                   Inteiro("IdCliente", true), Inteiro("IdEmbarcador", true), Inteiro("IdUnidade", true),
                   Texto("CNPJUnidade"), Inteiro("IdCooperativa", true), Inteiro("IdTransportadora", true),
                   Texto("CodigoOrigem"), Texto("Origem"), Texto("CodigoDestino"), Texto("Destino"),
                   Inteiro("TemperaturaMinima", true), Inteiro("TemperaturaMaxima", true), Texto("Produto"),
                   Texto("Observacoes"), Texto("Motorista"), Texto("Placa"), Texto("FoneMotorista"), Texto("Tipo"),
                   Numero("Peso", true), Numero("Valor", true), Numero("Cubagem", true),
                   Inteiro("ViagemPrioritaria"), ListaDe("Entregas", &entrega, "Entrega"),
                   Texto("NumeroOrdemCarregamento"), Inteiro("QtdCaixas"), Logico("PossuiOrdemEspecial"),
                   Momento("InicioCarregamento", true), Momento("FimCarregamento", true),
                   Momento("InicioPreFrio", true)}};
        retorno = {"Retorno", ns, {Inteiro("Id"), Texto("Mensagem"), Texto("Identificador")}};
        importar = {"ImportarViagem", ns, {Texto("Login"), Texto("Senha"), Objeto("Viagem", &viagem)}};
        importarResposta = {"ImportarViagemResponse", ns, {Objeto("ImportarViagemResult", &retorno)}};
        cancelar = {"CancelarViagem", ns,
                    {Texto("Login"), Texto("Senha"), Inteiro("IdViagem"), Texto("Identificador"), Texto("Cnpj"),
                     Texto("Anomalia")}};
        cancelarResposta = {"CancelarViagemResponse", ns, {Objeto("CancelarViagemResult", &retorno)}};
    }
};

ContratoSivira::ContratoSivira(const QByteArray& namespaceServico)
    : tipos_(std::make_unique<Tipos>(namespaceServico))
{
}
ContratoSivira::~ContratoSivira() = default;
const QByteArray& ContratoSivira::Namespace() const { return tipos_->ns; }
const Type& ContratoSivira::Viagem() const { return tipos_->viagem; }
const Type& ContratoSivira::Entrega() const { return tipos_->entrega; }
const Type& ContratoSivira::NotaFiscal() const { return tipos_->notaFiscal; }
const Type& ContratoSivira::Item() const { return tipos_->item; }
const Type& ContratoSivira::Retorno() const { return tipos_->retorno; }

Object ContratoSivira::Novo(const Type& tipo) const
{
    Object o(&tipo);
    for (const Member& m : tipo.members) {
        if (m.list || m.kind == Kind::Object || m.kind == Kind::Text)
            continue;
        if (m.kind == Kind::Integer)
            o.Set(m.name, 0);
        else if (m.kind == Kind::Boolean)
            o.Set(m.name, false);
        else if (m.nillable)
            o.SetNil(m.name);
    }
    return o;
}

const QList<QByteArray>& OperacoesSivira()
{
    static const QList<QByteArray> operacoes{
        "sgrImportarProgramacao", "sgrAdicionarProgramacao", "sgrCancelaProgramacao", "sgrEditarProgramacao",
        "sgrRetornaReservasCliente", "Autenticar", "ImportarViagem", "ImportarVendedor", "ImportarGerente",
        "ImportarSupervisor", "ImportarPromotor", "ImportarMotorista", "GravarLog", "ImportarCliente",
        "ImportarTransportadora", "ImportarProduto", "RetornarViagemDevolucao", "CancelarViagem",
        "ConsultaIndicadores", "ImportarRoteiroViagem", "RetornarAnomalias", "RetornarNFsEntregues",
        "RetornarStatusVeiculo", "ConsultarPlacaDisponivel", "ImportarViagemFaturada", "ImportarViagemPlanejada",
        "CancelarViagemPlanejada"};
    return operacoes;
}

namespace {

class ClienteSivira : public ISiviraFullWebServiceSoap {
public:
    ClienteSivira(std::shared_ptr<const ContratoSivira> contrato, net::soap::CallOptions opcoes)
        : ISiviraFullWebServiceSoap(std::move(contrato)), opcoes_(std::move(opcoes))
    {
    }

    Object ImportarViagem(const QString& login, const QString& senha, const Object& viagem) override
    {
        const auto& t = contrato_->tipos();
        Object pedido(&t.importar);
        pedido.Set("Login", login).Set("Senha", senha);
        pedido.Child("Viagem") = viagem;
        return Chama(t.importar, t.importarResposta, pedido, "ImportarViagemResult");
    }

    Object CancelarViagem(const QString& login, const QString& senha, int idViagem, const QString& identificador,
                          const QString& cnpj, const QString& anomalia) override
    {
        const auto& t = contrato_->tipos();
        Object pedido(&t.cancelar);
        pedido.Set("Login", login)
            .Set("Senha", senha)
            .Set("IdViagem", idViagem)
            .Set("Identificador", identificador)
            .Set("Cnpj", cnpj)
            .Set("Anomalia", anomalia);
        return Chama(t.cancelar, t.cancelarResposta, pedido, "CancelarViagemResult");
    }

    Object Outra(const QByteArray& operacao) override
    {
        throw net::ENetError(net::ENetError::Kind::Answer,
                             QStringLiteral("A operação %1 do serviço de monitoramento de entregas não é usada por "
                                            "este módulo.")
                                 .arg(QString::fromUtf8(operacao)));
    }

private:
    Object Chama(const Type& operacao, const Type& resposta, const Object& pedido, const char* resultado)
    {
        const net::soap::Operation op{operacao.name, contrato_->Namespace() + "/" + operacao.name, &operacao,
                                      &resposta};
        const Object r = net::soap::Call(opcoes_, op, pedido);
        const Object* dentro = r.ChildOf(resultado);
        if (!dentro)
            throw net::ENetError(net::ENetError::Kind::Answer,
                                 QStringLiteral("O serviço de monitoramento de entregas respondeu sem %1.")
                                     .arg(QLatin1String(resultado)));
        return *dentro;
    }

    net::soap::CallOptions opcoes_;
};

} // namespace

std::unique_ptr<ISiviraFullWebServiceSoap> GetSiviraFullWebServiceSoap(const ConfiguracaoSivira& configuracao,
                                                                       const QUrl& endereco, CapturaSivira captura)
{
    net::soap::CallOptions opcoes;
    opcoes.url = endereco.isEmpty() ? configuracao.enderecoPadrao : endereco;
    opcoes.service = QStringLiteral("de monitoramento de entregas");
    opcoes.connectTimeoutMs = configuracao.tempoConexaoMs;
    opcoes.totalTimeoutMs = configuracao.tempoTotalMs;
    opcoes.caBundle = configuracao.autoridades;
    // The password never reaches a copy of the request.
    opcoes.masked = {"Senha"};
    opcoes.capture = std::move(captura.requisicao);
    opcoes.answered = std::move(captura.resposta);
    // Without a namespace of its own the service's is its address, as the
    // stored copies write it.
    const QByteArray ns = configuracao.namespaceServico.isEmpty() ? opcoes.url.toString().toUtf8()
                                                                  : configuracao.namespaceServico;
    return std::make_unique<ClienteSivira>(std::make_shared<const ContratoSivira>(ns), std::move(opcoes));
}

} // namespace ne::logistics::sivira
