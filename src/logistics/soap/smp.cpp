#include "logistics/soap/smp.h"

#include "platform/net/net_error.h"
#include "platform/util/settings.h"

namespace ne::logistics::smp {

using net::soap::Kind;
using net::soap::Member;
using net::soap::Object;
using net::soap::Type;

namespace {

Member Txt(const char* nome, bool nulo = true) { return Member{nome, Kind::Text, nullptr, nulo}; }
Member Int(const char* nome, bool nulo = false) { return Member{nome, Kind::Integer, nullptr, nulo}; }
Member Bool(const char* nome) { return Member{nome, Kind::Boolean}; }
Member Data(const char* nome, bool nulo = false) { return Member{nome, Kind::DateTime, nullptr, nulo}; }
Member Dec(const char* nome) { return Member{nome, Kind::Decimal}; }
Member Lista(const char* nome, const Type* item, const char* itemNome)
{
    return Member{nome, Kind::Object, item, true, true, itemNome};
}
Member Obj(const char* nome, const Type* tipo) { return Member{nome, Kind::Object, tipo, true}; }
Member Em(Member m, const QByteArray& ns)
{
    m.ns = ns;
    return m;
}

} // namespace

struct ContratoSMP::Tipos {
    QByteArray s, modelo, chamada, retorno, modeloRetorno;
    Type rastreador, veiculo, motorista, coordenada, carga, documento, ponto, smp, busca, cancela;
    Type mensagem, retornoInsere, retornoBusca, retornoCancela;
    Type insere, insereResposta, buscaOp, buscaResposta, cancelaOp, cancelaResposta;

    explicit Tipos(const ConfiguracaoSMP& c)
        : s(c.namespaceServico),
          modelo(c.baseContratos + "ApisulLog.Integracao.Modelo"),
          chamada(c.baseContratos + "ApisulLog.Integracao.Modelo.Chamada"),
          retorno(c.baseContratos + "ApisulLog.Integracao.Modelo.Retorno"),
          modeloRetorno(c.baseContratos + "ApisulLog.Modelo.Retorno")
    {
        rastreador = {"RastreadorModeloIntegracao", modelo,
                      {Txt("EmitenteCNPJ"), Bool("EquipamentoMovel"), Int("IdFabricante"), Int("IdRastreador"),
                       Int("IdTipoComunicacao"), Txt("Numero")}};
        veiculo = {"VeiculoModeloIntegracao", modelo,
                   {Txt("ANTT"), Int("Altura", true), Int("AnoFabricacao", true), Int("AnoModelo", true),
                    Bool("Autonomo"), Int("Capacidade", true), Txt("Chassi"), Bool("Emblemado"), Txt("EmitenteCNPJ"),
                    Txt("Frota"), Int("IdCor", true), Int("IdPerfil", true), Int("IdTipoClassificacao"),
                    Int("IdTipoCombustivel", true), Int("IdTipoFaturamento", true), Int("IdVeiculo"),
                    Int("Largura", true), Txt("Marca"), Txt("Modelo"), Txt("Observacao"), Txt("Placa"),
                    Int("Profundidade", true), Lista("Rastreadores", &rastreador, "RastreadorModeloIntegracao"),
                    Txt("Renavam"), Txt("TipoVeiculo"), Int("VelocidadeMedia", true)}};
        motorista = {"MotoristaModeloIntegracao", modelo,
                     {Bool("Ativo"), Data("DataInclusao", true), Int("IdMotorista"), Int("IdPais", true),
                      Int("IdTipoDocumento"), Int("IdTipoMotorista"), Txt("Nome"), Txt("NumeroDocumento"),
                      Txt("Sobrenome")}};
        coordenada = {"Coordenada", modelo, {Dec("Latitude"), Dec("Longitude")}};
        carga = {"SMPPontoCargaModeloIntegracao", modelo,
                 {Txt("CNPJRemetente"), Int("IdEmitente"), Int("IdProjeto"), Int("IdSMPPonto"), Int("IdTipoCarga"),
                  Txt("Projeto"), Txt("TipoCarga"), Dec("ValorCarga")}};
        documento = {"SMPPontoDocumentoSMPModeloIntegracao", modelo,
                     {Txt("Documento"), Int("IdTipoDocumentoSMP"),
                      Lista("ListDocumentoSMP", &documento, "SMPPontoDocumentoSMPModeloIntegracao"), Dec("Valor")}};
        ponto = {"SMPPontoModeloIntegracao", modelo,
                 {Txt("Apelido"), Txt("ApelidoRota"), Txt("CEP"), Txt("CNPJ"),
                  Lista("Cargas", &carga, "SMPPontoCargaModeloIntegracao"), Txt("Cidade"),
                  Int("CodigoIBGECidade", true), Lista("Coordenadas", &coordenada, "Coordenada"),
                  Lista("Documentos", &documento, "SMPPontoDocumentoSMPModeloIntegracao"), Txt("Endereco"),
                  Txt("Estado"), Int("IdPontoGeografico", true), Int("IdSMPPonto"), Int("IdTipoPontoSMP"),
                  Txt("Identificador"), Data("JanelaFinal", true), Data("JanelaInicial", true), Txt("NomeRota"),
                  Txt("Pais"), Data("PrevisaoChegada", true), Int("Raio", true), Txt("Telefone"),
                  Int("TempoPermanencia", true)}};
        smp = {"SMPModeloIntegracao", modelo,
               {Int("AnoSMP"), Txt("CNPJEmbarcador"), Txt("CNPJTransportadora"), Data("DataInicioViagem"),
                Txt("DocumentoControle"), Int("IdEmitenteEmbarcador"), Int("IdEmitenteTransportadora"),
                Int("IdRota", true), Int("IdSMP"), Int("IdTipoOperacao"), Txt("Manifesto"),
                Lista("Motoristas", &motorista, "MotoristaModeloIntegracao"), Txt("NomeRota"), Txt("NomeSolicitante"),
                Int("NumeroSMP"), Txt("Observacao"), Lista("Pontos", &ponto, "SMPPontoModeloIntegracao"),
                Lista("Rastreadores", &rastreador, "RastreadorModeloIntegracao"), Txt("Status"),
                Lista("Veiculos", &veiculo, "VeiculoModeloIntegracao")}};
        busca = {"BuscaSMPModeloIntegracao", chamada, {Int("AnoSMP"), Int("IdSMP"), Int("NumeroSMP")}};
        cancela = {"CancelaSMPModeloIntegracao", chamada, {Int("AnoSMP"), Int("NumeroSMP")}};
        mensagem = {"RetornoMensagem", modeloRetorno, {Int("Codigo"), Txt("Mensagem")}};
        // The answers' base members come first, in the base's namespace.
        const Member erros = Em(Lista("MensagensErro", &mensagem, "RetornoMensagem"), modeloRetorno);
        const Member ok = Em(Bool("TransacaoOk"), modeloRetorno);
        retornoInsere = {"RetornoInsereSMP", retorno,
                         {erros, ok, Em(Lista("MensagensAviso", &mensagem, "RetornoMensagem"), modeloRetorno),
                          Em(Lista("MensagensSucesso", &mensagem, "RetornoMensagem"), modeloRetorno), Int("AnoSMP"),
                          Int("IdSMP"), Int("NumeroSMP")}};
        retornoBusca = {"RetornoBuscaSMP", retorno, {erros, ok, Obj("SMP", &smp)}};
        retornoCancela = {"RetornoCancelaSMP", retorno, {erros, ok, Bool("SMPCancelada")}};
        insere = {"InsereSMP", s, {Int("token"), Obj("smp", &smp)}};
        insereResposta = {"InsereSMPResponse", s, {Obj("InsereSMPResult", &retornoInsere)}};
        buscaOp = {"BuscaSMP", s, {Int("token"), Obj("buscaSMPModeloIntegracao", &busca)}};
        buscaResposta = {"BuscaSMPResponse", s, {Obj("BuscaSMPResult", &retornoBusca)}};
        cancelaOp = {"CancelaSMP", s, {Int("token"), Obj("cancelaSMPModeloIntegracao", &cancela)}};
        cancelaResposta = {"CancelaSMPResponse", s, {Obj("CancelaSMPResult", &retornoCancela)}};
    }
};

ContratoSMP::ContratoSMP(const ConfiguracaoSMP& configuracao) : tipos_(std::make_unique<Tipos>(configuracao)) {}
ContratoSMP::~ContratoSMP() = default;
const Type& ContratoSMP::SMP() const { return tipos_->smp; }
const Type& ContratoSMP::Veiculo() const { return tipos_->veiculo; }
const Type& ContratoSMP::Rastreador() const { return tipos_->rastreador; }
const Type& ContratoSMP::Motorista() const { return tipos_->motorista; }
const Type& ContratoSMP::Ponto() const { return tipos_->ponto; }
const Type& ContratoSMP::BuscaSMP() const { return tipos_->busca; }
const Type& ContratoSMP::CancelaSMP() const { return tipos_->cancela; }

ConfiguracaoSMP ConfiguracaoSMPInstalacao()
{
    ConfiguracaoSMP c;
    c.host = InstallationSetting("NE_SMP_HOST", QStringLiteral("smp/host")).trimmed();
    const QString ns = InstallationSetting("NE_SMP_NAMESPACE", QStringLiteral("smp/namespace")).trimmed();
    if (!ns.isEmpty())
        c.namespaceServico = ns.toUtf8();
    const QString base = InstallationSetting("NE_SMP_CONTRATOS", QStringLiteral("smp/contratos")).trimmed();
    if (!base.isEmpty())
        c.baseContratos = base.toUtf8();
    c.tempoConexaoMs =
        PositiveInstallationSetting("NE_SMP_TEMPO_CONEXAO_MS", QStringLiteral("smp/tempo_conexao_ms"), 10000);
    c.tempoTotalMs =
        PositiveInstallationSetting("NE_SMP_TEMPO_LIMITE_MS", QStringLiteral("smp/tempo_limite_ms"), 30000);
    c.autoridades = InstallationSetting("NE_SMP_CA_BUNDLE", QStringLiteral("smp/ca_bundle")).trimmed();
    return c;
}

QUrl EnderecoSMP(const ConfiguracaoSMP& configuracao)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    const QString host = configuracao.host.trimmed();
    const qsizetype doisPontos = host.lastIndexOf(u':');
    bool temPorta = false;
    const int porta = doisPontos > 0 ? host.mid(doisPontos + 1).toInt(&temPorta) : 0;
    url.setHost(temPorta ? host.left(doisPontos) : host);
    if (temPorta)
        url.setPort(porta);
    url.setPath(QStringLiteral("/ApisulLog.Integracao.SMP.svc"));
    return url;
}

namespace {

class ClienteSMP : public ISMP {
public:
    ClienteSMP(std::shared_ptr<const ContratoSMP> contrato, net::soap::CallOptions opcoes)
        : ISMP(std::move(contrato)), opcoes_(std::move(opcoes))
    {
    }

    Object InsereSMP(int token, const Object& smp) override
    {
        const auto& t = contrato_->tipos();
        return Chama(t.insere, t.insereResposta, token, "smp", smp, "InsereSMPResult");
    }
    Object BuscaSMP(int token, const Object& busca) override
    {
        const auto& t = contrato_->tipos();
        return Chama(t.buscaOp, t.buscaResposta, token, "buscaSMPModeloIntegracao", busca, "BuscaSMPResult");
    }
    Object CancelaSMP(int token, const Object& cancela) override
    {
        const auto& t = contrato_->tipos();
        return Chama(t.cancelaOp, t.cancelaResposta, token, "cancelaSMPModeloIntegracao", cancela, "CancelaSMPResult");
    }
    Object BuscaListaSMP(int) override { throw Recusa("BuscaListaSMP"); }
    Object InserePontoSMP(int, const Object&, qint64) override { throw Recusa("InserePontoSMP"); }
    Object FinalizaSMP(int, const Object&) override { throw Recusa("FinalizaSMP"); }
    Object BuscaTiposCarga(int, const Object&) override { throw Recusa("BuscaTiposCarga"); }
    Object BuscaTipoCarga(int, const Object&) override { throw Recusa("BuscaTipoCarga"); }
    Object BuscaSMPPlanoViagem(int, const Object&) override { throw Recusa("BuscaSMPPlanoViagem"); }
    Object AtualizaPreSMPCarregamento(int, const Object&) override { throw Recusa("AtualizaPreSMPCarregamento"); }
    Object ReprogramaSMP(int, const Object&) override { throw Recusa("ReprogramaSMP"); }
    Object InserePreSMP(int, const Object&) override { throw Recusa("InserePreSMP"); }

private:
    static net::ENetError Recusa(const char* operacao)
    {
        return net::ENetError(net::ENetError::Kind::Answer,
                              QStringLiteral("A operação %1 do serviço SMP não é usada por este módulo.")
                                  .arg(QLatin1String(operacao)));
    }

    // The operation's wrapper: the token, then the object parameter, copied
    // member by member into the request element.
    Object Chama(const Type& operacao, const Type& resposta, int token, const char* parametro, const Object& valor,
                 const char* resultado)
    {
        Object pedido(&operacao);
        pedido.Set("token", token);
        CopiaPara(pedido.Child(parametro), valor);
        const net::soap::Operation op{operacao.name, contrato_->tipos().s + "ISMP/" + operacao.name, &operacao,
                                      &resposta};
        const Object r = net::soap::Call(opcoes_, op, pedido);
        const Object* dentro = r.ChildOf(resultado);
        if (!dentro)
            throw net::ENetError(net::ENetError::Kind::Answer,
                                 QStringLiteral("O serviço SMP respondeu sem %1.").arg(QLatin1String(resultado)));
        return *dentro;
    }

    static void CopiaPara(Object& destino, const Object& origem)
    {
        destino = origem;
    }

    net::soap::CallOptions opcoes_;
};

} // namespace

std::unique_ptr<ISMP> GetISMP(const ConfiguracaoSMP& configuracao, const QUrl& endereco, Captura captura)
{
    net::soap::CallOptions opcoes;
    opcoes.url = endereco.isEmpty() ? EnderecoSMP(configuracao) : endereco;
    opcoes.service = QStringLiteral("SMP");
    opcoes.connectTimeoutMs = configuracao.tempoConexaoMs;
    opcoes.totalTimeoutMs = configuracao.tempoTotalMs;
    opcoes.caBundle = configuracao.autoridades;
    // The service's token never reaches a copy of the request.
    opcoes.masked = {"token"};
    opcoes.capture = std::move(captura.requisicao);
    opcoes.answered = std::move(captura.resposta);
    return std::make_unique<ClienteSMP>(std::make_shared<const ContratoSMP>(configuracao), std::move(opcoes));
}

} // namespace ne::logistics::smp
