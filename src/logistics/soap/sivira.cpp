/*
 * Describes the delivery-monitoring SOAP service as data and calls it through the generic
 * net::soap layer. Tipos builds the table once per contract: first the data contracts, then for
 * each operation a request and an answer element that point into them. Callers take a Type from
 * ContratoSivira, fill an Object made from it and hand it to the client, which checks that the
 * request belongs to its own contract, sends it and gives back the answer. Objects refer to their
 * Type by address, so a contract must outlive the Objects built on it. GetSiviraFullWebServiceSoap
 * joins settings, address, contract and client.
 */
#include "logistics/soap/sivira.h"

#include "platform/net/net_error.h"
#include "platform/util/settings.h"

#include <map>
#include <stdexcept>
#include <vector>

namespace ne::logistics::sivira {

using net::soap::Kind;
using net::soap::Member;
using net::soap::Object;
using net::soap::Type;

namespace {

// These helpers keep the contract tables short and fix the positional order of Member in one
// place. Text has no nil option here, so a text member of these tables is never marked nillable.
Member Texto(const char* nome) { return Member{nome, Kind::Text}; }
// nulo marks the member nillable in the contract. It does not change the starting value: Novo
// gives integers 0 either way, so a caller who means nil has to set it.
Member Inteiro(const char* nome, bool nulo = false) { return Member{nome, Kind::Integer, nullptr, nulo}; }
Member Logico(const char* nome) { return Member{nome, Kind::Boolean}; }
// For dates and decimals nulo does decide the start: Novo sets the nillable ones to nil and leaves
// the others unset.
Member Momento(const char* nome, bool nulo = false) { return Member{nome, Kind::DateTime, nullptr, nulo}; }
Member Numero(const char* nome, bool nulo = false) { return Member{nome, Kind::Decimal, nullptr, nulo}; }
// A list is an Object member with the list flag on; itemNome is the element name of each entry, as
// in Itens holding Item elements. The false before the flag says the list itself is not nillable.
Member ListaDe(const char* nome, const Type* item, const char* itemNome)
{
    return Member{nome, Kind::Object, item, false, true, itemNome};
}
// Only the address of tipo is stored, so it may point to a contract that is filled in later, but
// not to one that is destroyed or moved.
Member Objeto(const char* nome, const Type* tipo) { return Member{nome, Kind::Object, tipo}; }

} // namespace

// Reads the settings anew on each call and keeps nothing between calls, so a client built earlier
// goes on with the values it was given.
ConfiguracaoSivira ConfiguracaoInstalacao()
{
    ConfiguracaoSivira c;
    // Trimming matters beyond tidiness: a value of blanks only becomes empty, and
    // GetSiviraFullWebServiceSoap then falls back to the address as the namespace.
    c.namespaceServico = InstallationSetting("NE_SIVIRA_NAMESPACE", QStringLiteral("sivira/namespace")).trimmed().toUtf8();
    c.enderecoPadrao = QUrl(InstallationSetting("NE_SIVIRA_URL", QStringLiteral("sivira/url")).trimmed());
    // 10000 and 60000 are the defaults in milliseconds: 10 seconds to connect within 60 seconds
    // for the whole call.
    c.tempoConexaoMs =
        PositiveInstallationSetting("NE_SIVIRA_TEMPO_CONEXAO_MS", QStringLiteral("sivira/tempo_conexao_ms"), 10000);
    c.tempoTotalMs =
        PositiveInstallationSetting("NE_SIVIRA_TEMPO_LIMITE_MS", QStringLiteral("sivira/tempo_limite_ms"), 60000);
    c.autoridades = InstallationSetting("NE_SIVIRA_CA_BUNDLE", QStringLiteral("sivira/ca_bundle")).trimmed();
    return c;
}

// Holds all contracts and operations. Its members point at one another, so a copied or moved Tipos
// would still refer to the old one; ContratoSivira keeps it on the heap behind a unique_ptr, where
// the addresses stay put.
struct ContratoSivira::Tipos {
    QByteArray ns;
    Type item, notaFiscal, entrega, viagem, retorno;
    Type pessoa, motorista, cliente, transportadora, produto, table1, reservas, reservasResultado, dataset,
        adicionarResultado, editarResultado, cancelaProgramacaoResultado, destinatario, programacao, itemAnomalia,
        anomalia, coordenada, roteiro, indicadores, entregaPlanejada, viagemPlanejada, statusVeiculo, notaEntregue,
        itemDevolucao, retornoDevolucao;

    // The order of the two halves counts. Nested contracts are linked by address only, but
    // Operacao reads the name of a list's item type at once, so every contract must be filled
    // before the operations are registered.
    explicit Tipos(const QByteArray& s) : ns(s)
    {
        // Innermost level of the tree Viagem, Entregas, NotasFiscais, Itens. A new Item has
        // Sequencia and DiasValidade at 0 and both dates nil; its quantities, prices and weights
        // are not nillable and stay unset until the caller fills them.
        item = {"Item", ns,
                {Inteiro("Sequencia"), Texto("Codigo"), Texto("Descricao"), Texto("Unidade"), Numero("Quantidade"),
                 Numero("ValorUnitario"), Numero("PesoUnitario"), Numero("PesoTotalBruto"), Numero("PesoTotalLiquido"),
                 Numero("PesoLiquidoUnitario"), Numero("CubagemUnitaria"), Texto("Lote"), Momento("ValidoAte", true),
                 Momento("FabricadoEm", true), Inteiro("DiasValidade")}};
        // Serie, DivisaoEmpresarial and NumeroPedido are nillable integers, so Novo still starts
        // them at 0. Peso, PesoLiquido, Cubagem and Valor start as nil, while the two estimates
        // are not nillable and start unset.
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
        // The coordinates are nillable here, unlike in Cliente, so a delivery without a known
        // position can stay nil. The four Receb members are text rather than DateTime, so the
        // caller does the formatting.
        entrega = {"Entrega", ns,
                   {Inteiro("Sequencia"), Texto("Codigo"), Texto("Referencia"), Numero("Latitude", true),
                    Numero("Longitude", true), Momento("EstimativaInicio"), Momento("EstimativaFim"),
                    Numero("Peso", true), Numero("Cubagem", true), Numero("Valor", true), Texto("Endereco"),
                    Texto("Bairro"), Texto("Cidade"), Texto("TipoCliente"),
                    ListaDe("NotasFiscais", &notaFiscal, "NotaFiscal"), Inteiro("QtdCaixas"),
                    Inteiro("TempoEntrega", true), Texto("IniRecebManha"), Texto("FimRecebManha"),
                    Texto("IniRecebTarde"), Texto("FimRecebTarde")}};
        // Root of the trip tree, shared by ImportarViagem and ImportarViagemFaturada, so a change
        // here reaches both requests. The temperature limits are whole numbers that Novo starts at
        // 0, itself a plausible temperature: a caller without a limit must set nil.
        // ViagemPrioritaria is an integer although PossuiOrdemEspecial is a boolean.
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
        // Common answer of Autenticar and of the Importar and Cancelar operations outside the sgr
        // group. The client hands it back without reading Id or Mensagem, so the caller has to
        // interpret them; only a missing result element raises an error.
        retorno = {"Retorno", ns, {Inteiro("Id"), Texto("Mensagem"), Texto("Identificador")}};
        // The contracts of the operations the module does not call, for the
        // roads that will.
        pessoa = {"Pessoa", ns,
                  {Texto("Cargo"), Texto("Celular"), Texto("Codigo"), Texto("Email"), Texto("Fone"), Texto("Nome")}};
        // The dates are all nillable, so Novo starts them as nil, but TempoServico starts at 0 and
        // Ativo at false: a driver is sent as active only if the caller sets it.
        motorista = {"Motorista", ns,
                     {Texto("Apelido"), Texto("Nome"), Texto("Endereco"), Texto("Complemento"), Texto("Cep"),
                      Texto("Cidade"), Texto("Estado"), Texto("RG"), Texto("CPF"), Texto("CNH"), Texto("Categoria"),
                      Texto("TelefoneCasa"), Texto("Celular"), Texto("Email"), Momento("DataAdmissao", true),
                      Momento("DataDemissao", true), Logico("Ativo"), Momento("LicencaMotoristaVencimento", true),
                      Momento("DataLicenca", true), Texto("NomePai"), Texto("NomeMae"), Inteiro("TempoServico"),
                      Momento("DataValidadeCNH", true), Texto("TelefoneTrabalho")}};
        // Latitude and Longitude are not nillable, so Novo leaves them unset instead of nil as it
        // does in Entrega.
        cliente = {"Cliente", ns,
                   {Numero("Latitude"), Numero("Longitude"), Texto("Nome"), Texto("Cidade"), Texto("Codigo"),
                    Texto("Endereco"), Texto("Email"), Texto("Telefone"), Texto("Cep"), Texto("Bairro")}};
        transportadora = {"Transportadora", ns,
                          {Texto("Nome"), Texto("NomeFantasia"), Texto("CNPJ"), Texto("Endereco"),
                           Texto("Complemento"), Texto("CEP"), Texto("Cidade"), Texto("Estado"), Texto("Fone"),
                           Texto("Fax"), Texto("Celular"), Texto("Fone2"), Texto("Email"), Texto("Skype"),
                           Texto("Email2"), Texto("EmailsPanico"), Texto("Observacoes"), Texto("Website"),
                           Logico("Unidade"), Logico("Cooperativa")}};
        // The three measures are nillable and start as nil, whereas Status starts at 0.
        produto = {"Produto", ns,
                   {Texto("Codigo"), Texto("Descricao"), Numero("Peso", true), Numero("Cubagem", true),
                    Numero("Valor", true), Texto("Unidade"), Inteiro("Status")}};
        // One row of the reservations answer. Its three wrappers come from the two types below and
        // the operation's own answer element.
        table1 = {"Table1", ns,
                  {Texto("CDMONIT"), Texto("CDPROGRAMACAO"), Texto("NRPLACA"), Texto("CARRETA1"), Texto("NRCPFMOT"),
                   Texto("DSMOT"), Texto("FLSITUACAO"), Texto("DSFLSITUACAO"), Texto("CDCIDORIG"),
                   Texto("DSNOMECIDORIG"), Texto("CDCIDDEST"), Texto("DSNOMECIDDEST"),
                   Texto("NRCONTROLEPROGRAMACAO1"), Texto("NRCONTROLEPROGRAMACAO2"), Texto("NRCONTROLEPROGRAMACAO3"),
                   Texto("NRCONTROLEPROGRAMACAO4"), Texto("NRCONTROLEPROGRAMACAO6"), Momento("DTINCL"),
                   Texto("CARACTERISTICAVEICULO"), Texto("DSNOMEDESTINATARIO"), Momento("DTPREVORIG"),
                   Momento("DTPREVCHEGADA"), Momento("DTULTPOS"), Texto("PROGRAMADORINCLUSAO")}};
        // This contract has the same name as its operation, but the two do not clash: Tipo
        // searches the data contracts and finds this one, while Pedido searches the operations and
        // finds the request.
        reservas = {"sgrRetornaReservasCliente", ns, {ListaDe("Table", &table1, "Table1")}};
        // A reader has to go down step by step: sgrRetornaReservasClienteResult, then
        // sgrRetornaReservasCliente, then the list Table with its Table1 rows.
        reservasResultado = {"sgrRetornaReservasClienteResult", ns,
                             {Objeto("sgrRetornaReservasCliente", &reservas)}};
        // The dataset's schema comes as its text: nothing of the module reads it.
        dataset = {"ReturnDataset", ns, {Texto("schema")}};
        // Same members as the edit result below. They stay two types because the name is part of
        // the Type and is what Tipo searches by.
        adicionarResultado = {"sgrAdicionarProgramacaoResult", ns,
                              {Inteiro("ReturnID"), Texto("ReturnDescription"), Objeto("ReturnDataset", &dataset)}};
        editarResultado = {"sgrEditarProgramacaoResult", ns,
                           {Inteiro("ReturnID"), Texto("ReturnDescription"), Objeto("ReturnDataset", &dataset)}};
        cancelaProgramacaoResultado = {"sgrCancelaProgramacaoResult", ns, {Inteiro("Codigo"), Texto("Mensagem")}};
        // Only vlProdutoDestinatario is nillable; dtPrevChegada starts unset, so the caller has to
        // supply it.
        destinatario = {"DestinatarioProgramacao", ns,
                        {Texto("nrCGCCPFLocalDescarga"), Texto("dsCliDestino"), Texto("cdCidDestino"),
                         Momento("dtPrevChegada"), Texto("cdProdutoDestinatario"),
                         Numero("vlProdutoDestinatario", true), Texto("nrControleProgramacao1"), Texto("Observacao"),
                         Texto("flTrocaNota")}};
        // The contract name starts in lower case, and Tipo compares names exactly, so it is found
        // as programacao and not as Programacao.
        programacao = {"programacao", ns,
                       {Texto("nrProgramacao"), Texto("cdProduto"), Numero("vlPeso", true), Texto("cdTipoCarga"),
                        Texto("nrCGCCPFLocalCarregamento"), Momento("dtPrevIniCarreg"), Momento("dtPrevFimCarreg"),
                        Momento("dtConfirmacao"), ListaDe("destinatarios", &destinatario, "DestinatarioProgramacao")}};
        itemAnomalia = {"ItemAnomalia", ns,
                        {Texto("Codigo"), Numero("QtdeDevolvida", true), Numero("PesoBrutoDevolvido", true),
                         Numero("PesoLiquidoDevolvido", true), Texto("NFDevolucao"), Texto("SerieNFDevolucao"),
                         Texto("CodigoMotivo"), Texto("Motivo"), Inteiro("IdSetor"), Texto("Setor"),
                         Inteiro("IdArea"), Texto("Area")}};
        // Entry of the list answered by RetornarAnomalias. The returned goods sit one level deeper
        // in ItensDevolvidos, whose items are ItemAnomalia and not the ItemDevolucao used by
        // RetornarViagemDevolucao.
        anomalia = {"Anomalia", ns,
                    {Inteiro("TipoRetorno"), Texto("SenhaControle"), Texto("CodigoMotivo"), Texto("Motivo"),
                     Inteiro("IdSetor"), Texto("Setor"), Inteiro("IdArea"), Texto("Area"), Texto("Observacao"),
                     Inteiro("IdUsuario"), Inteiro("IdOperador"), Texto("LoginUsuario"), Texto("Operador"),
                     Texto("NumeroViagem"), Texto("CNPJUnidade"), Texto("NumeroNF"), Texto("SerieNF"),
                     Texto("Placa"), Inteiro("IdViagem"), Logico("DevolucaoContabil"),
                     ListaDe("ItensDevolvidos", &itemAnomalia, "ItemAnomalia")}};
        coordenada = {"CoordenadaRoteiro", ns, {Numero("Latitude"), Numero("Longitude"), Inteiro("Orderm")}};
        // Coordenadas is a list of CoordenadaRoteiro, whose latitude and longitude are not
        // nillable: each point needs both set by the caller.
        roteiro = {"RoteiroViagem", ns,
                   {Texto("Identificador"), Texto("Placa"), ListaDe("Coordenadas", &coordenada, "CoordenadaRoteiro"),
                    Texto("Observacoes")}};
        indicadores = {"Indicadores", ns,
                       {Inteiro("TripId"), Numero("EfetividadeNF"), Numero("Devolucao"), Numero("Reentrega"),
                        Numero("ViagensAprovadasFrio"), Numero("Homologacao"), Numero("Largada"), Texto("Motivo")}};
        // Unlike the totals of Entrega, the ones here are not nillable, so Novo leaves them unset
        // rather than nil.
        entregaPlanejada = {"EntregaPlanejada", ns,
                            {Inteiro("Id"), Momento("DataCriacao"), Texto("CodigoCliente"), Inteiro("IdReferencia"),
                             Numero("PesoTotal"), Numero("PesoLiquidoTotal"), Numero("CubagemTotal"),
                             Numero("ValorTotal"), Inteiro("QtdCaixas"), Inteiro("Sequencia"), Texto("Observacoes"),
                             Inteiro("Status"), Momento("EstimativaInicio"), Momento("EstimativaFim")}};
        // Entregas takes EntregaPlanejada items, so deliveries built for Viagem cannot be reused
        // here. DataConfirmacao is the only nillable date and starts as nil; DataCriacao and
        // DataEstimada start unset.
        viagemPlanejada = {"ViagemPlanejada", ns,
                           {Inteiro("Id"), Texto("Identificador"), Momento("DataCriacao"), Momento("DataEstimada"),
                            Texto("CodigoRota"), Inteiro("IdVeiculo"), Numero("PesoTotal"),
                            Numero("PesoLiquidoTotal"), Numero("CubagemTotal"), Numero("ValorTotal"),
                            Inteiro("QtdCaixas"), Inteiro("QtdEntregas"), Momento("DataConfirmacao", true),
                            Texto("Observacoes"), Inteiro("IdEmbarcador", true), Inteiro("IdUnidade", true),
                            Inteiro("IdCooperativa", true), Inteiro("IdTransportadora", true), Inteiro("Status"),
                            Texto("Placa"), Texto("CNPJUnidade"), Texto("OrdemEmbarque"), Texto("Doca"),
                            ListaDe("Entregas", &entregaPlanejada, "EntregaPlanejada")}};
        // Answered as a single object, not a list, by both RetornarStatusVeiculo and
        // ConsultarPlacaDisponivel.
        statusVeiculo = {"StatusVeiculo", ns, {Texto("Placa"), Texto("Status"), Inteiro("CodigoStatus")}};
        // Serie is an integer in this contract, while Anomalia carries its SerieNF as text; code
        // comparing the two must convert.
        notaEntregue = {"NotaEntregue", ns,
                        {Texto("Identificador"), Inteiro("IdViagem"), Texto("Placa"), Texto("NotaFiscal"),
                         Inteiro("Serie"), Momento("InicioEntrega"), Momento("ConclusaoEntrega"),
                         Logico("EntregaManual"), Inteiro("IdOperador"), Texto("Operador")}};
        itemDevolucao = {"ItemDevolucao", ns,
                         {Texto("Codigo"), Numero("QtdeDevolvida", true), Numero("ValorDevolvido", true),
                          Numero("PesoBrutoDevolvido", true), Numero("PesoLiquidoDevolvido", true),
                          Numero("CubagemDevolida", true), Texto("NFDevolucao"), Texto("SerieNFDevolucao")}};
        // Entry of the list answered by RetornarViagemDevolucao. It has no series for the invoice
        // itself; the only series is SerieNFDevolucao in its items.
        retornoDevolucao = {"RetornoDevolucao", ns,
                            {Inteiro("TipoRetorno"), Texto("SenhaControle"), Texto("CodigoMotivo"), Texto("Motivo"),
                             Texto("NumeroViagem"), Texto("CNPJUnidade"), Texto("NumeroNF"), Texto("Placa"),
                             Inteiro("IdViagem"), ListaDe("ItensDevolvidos", &itemDevolucao, "ItemDevolucao")}};

        // Every operation: Login, Senha, then its parameters; its answer in
        // "<operation>Result" (none for GravarLog).
        const auto programacaoParametros = std::vector<Member>{Texto("CNPJUnidade"), Inteiro("IdUnidade"),
                                                               Objeto("programacao", &programacao)};
        // Shared by RetornarViagemDevolucao and RetornarAnomalias. RetornarNFsEntregues spells out
        // its own parameters because it has no viagensCanceladas.
        const auto retornos = std::vector<Member>{Texto("CNPJEmissor"), Logico("viagemFechadas"),
                                                  Logico("viagensCanceladas"), Inteiro("periodoHoras")};
        // Importing, adding and editing take the same parameters; importing and adding also share
        // the result type, so the caller reads their answers alike.
        Operacao("sgrImportarProgramacao", programacaoParametros, &adicionarResultado);
        Operacao("sgrAdicionarProgramacao", programacaoParametros, &adicionarResultado);
        Operacao("sgrCancelaProgramacao",
                 {Texto("CNPJUnidade"), Inteiro("IdUnidade"), Texto("cdProgramacao"), Texto("cdMotivoCancelaProg"),
                  Texto("dsDetalhamentoCancela"), Texto("dsEmail")},
                 &cancelaProgramacaoResultado);
        Operacao("sgrEditarProgramacao", programacaoParametros, &editarResultado);
        Operacao("sgrRetornaReservasCliente",
                 {Texto("CNPJUnidade"), Inteiro("IdUnidade"), Momento("dtInicial"), Momento("dtFinal")},
                 &reservasResultado);
        // With no parameters of its own the request consists of Login and Senha alone.
        Operacao("Autenticar", {}, &retorno);
        Operacao("ImportarViagem", {Objeto("Viagem", &viagem)}, &retorno);
        Operacao("ImportarVendedor", {Objeto("Vendedor", &pessoa)}, &retorno);
        Operacao("ImportarGerente", {Objeto("Gerente", &pessoa)}, &retorno);
        Operacao("ImportarSupervisor", {Objeto("Supervisor", &pessoa)}, &retorno);
        Operacao("ImportarPromotor", {Objeto("Promotor", &pessoa)}, &retorno);
        Operacao("ImportarMotorista", {Objeto("Motorista", &motorista)}, &retorno);
        // The null result leaves GravarLogResponse without members. There is no GravarLogResult to
        // unwrap, so this operation suits Executar, which returns the answer element itself.
        Operacao("GravarLog", {Texto("Texto"), Texto("Arquivo")}, nullptr);
        Operacao("ImportarCliente", {Objeto("Cliente", &cliente)}, &retorno);
        Operacao("ImportarTransportadora", {Objeto("Transportadora", &transportadora)}, &retorno);
        Operacao("ImportarProduto", {Objeto("Produto", &produto)}, &retorno);
        // The final true makes the result a list: RetornarViagemDevolucaoResult holds
        // RetornoDevolucao elements instead of being one.
        Operacao("RetornarViagemDevolucao", retornos, &retornoDevolucao, true);
        Operacao("CancelarViagem",
                 {Inteiro("IdViagem"), Texto("Identificador"), Texto("Cnpj"), Texto("Anomalia")}, &retorno);
        Operacao("ConsultaIndicadores",
                 {Inteiro("IdUnidade"), Texto("TipoRetorno"), Texto("CNPJTransportadora"), Momento("InicioPeriodo"),
                  Momento("FimPeriodo")},
                 &indicadores, true);
        Operacao("ImportarRoteiroViagem", {Objeto("Roteiro", &roteiro)}, &retorno);
        Operacao("RetornarAnomalias", retornos, &anomalia, true);
        Operacao("RetornarNFsEntregues",
                 {Texto("CNPJEmissor"), Logico("viagemFechadas"), Inteiro("periodoHoras")}, &notaEntregue, true);
        Operacao("RetornarStatusVeiculo", {Texto("Placa")}, &statusVeiculo);
        Operacao("ConsultarPlacaDisponivel", {Texto("Placa")}, &statusVeiculo);
        Operacao("ImportarViagemFaturada", {Objeto("Viagem", &viagem)}, &retorno);
        Operacao("ImportarViagemPlanejada", {Objeto("ViagemPlanejada", &viagemPlanejada)}, &retorno);
        Operacao("CancelarViagemPlanejada", {Inteiro("IdViagem"), Texto("Identificador"), Texto("Anomalia")},
                 &retorno);
    }

    // An operation's request and answer elements.
    struct Par {
        // The addresses of these two are handed out by Pedido and Resposta, and Executar compares
        // them to tell whether a request is of this contract.
        Type pedido, resposta;
    };
    // Keyed by the exact operation name. A std::map does not move its entries when others are
    // inserted, so the Type addresses handed out remain valid.
    std::map<QByteArray, Par> operacoes;

    // Registers one operation. CancelarViagem, for example, gets a request with Login, Senha,
    // IdViagem, Identificador, Cnpj and Anomalia, and an answer CancelarViagemResponse whose one
    // member, CancelarViagemResult, is a Retorno.
    void Operacao(const char* nome, std::vector<Member> parametros, const Type* resultado, bool lista = false)
    {
        // operator[] creates the entry on first use; registering the same name twice would
        // silently replace the first definition.
        Par& par = operacoes[nome];
        // The credentials go first here so that no operation can be declared without them. The
        // name Senha is also what the client's masking list refers to.
        std::vector<Member> membros{Texto("Login"), Texto("Senha")};
        membros.insert(membros.end(), parametros.begin(), parametros.end());
        par.pedido = {nome, ns, membros};
        const QByteArray elemento = QByteArray(nome) + "Result";
        par.resposta = {QByteArray(nome) + "Response", ns, {}};
        // For a list the entries take the item type's own name: RetornarAnomaliasResult contains
        // Anomalia elements.
        if (resultado)
            par.resposta.members.push_back(lista ? ListaDe(elemento.constData(), resultado, resultado->name.constData())
                                                 : Objeto(elemento.constData(), resultado));
    }

    // Every data contract of the service.
    std::vector<const Type*> Contratos() const
    {
        // This list is kept by hand and is all that Tipo searches. A contract added to the struct
        // but not here still works inside operations, yet Tipo throws for its name.
        return {&item, &notaFiscal, &entrega, &viagem, &retorno, &pessoa, &motorista, &cliente, &transportadora,
                &produto, &table1, &reservas, &reservasResultado, &dataset, &adicionarResultado, &editarResultado,
                &cancelaProgramacaoResultado, &destinatario, &programacao, &itemAnomalia, &anomalia, &coordenada,
                &roteiro, &indicadores, &entregaPlanejada, &viagemPlanejada, &statusVeiculo, &notaEntregue,
                &itemDevolucao, &retornoDevolucao};
    }
};

// Builds the whole table, so a contract is better shared than rebuilt; Objects made from one
// contract are refused by a client that holds another, even when the namespaces match.
ContratoSivira::ContratoSivira(const QByteArray& namespaceServico)
    : tipos_(std::make_unique<Tipos>(namespaceServico))
{
}
// Defaulted here and not in the header because the unique_ptr needs the full definition of Tipos
// to delete it.
ContratoSivira::~ContratoSivira() = default;
// This and the accessors below return references into tipos_, valid only while the contract lives.
const QByteArray& ContratoSivira::Namespace() const { return tipos_->ns; }
const Type& ContratoSivira::Viagem() const { return tipos_->viagem; }
const Type& ContratoSivira::Entrega() const { return tipos_->entrega; }
const Type& ContratoSivira::NotaFiscal() const { return tipos_->notaFiscal; }
const Type& ContratoSivira::Item() const { return tipos_->item; }
const Type& ContratoSivira::Retorno() const { return tipos_->retorno; }

// A linear search by exact name. An unknown name is treated as a programming error and throws
// logic_error, so callers never get a null or empty Type.
const Type& ContratoSivira::Tipo(const QByteArray& nomeXml) const
{
    for (const Type* t : tipos_->Contratos())
        if (t->name == nomeXml)
            return *t;
    throw std::logic_error(("o serviço de monitoramento de entregas não tem o tipo " + nomeXml).toStdString());
}

// Gives the request element to build an Object from; operacao must match the registered name in
// upper and lower case too.
const Type& ContratoSivira::Pedido(const QByteArray& operacao) const
{
    const auto par = tipos_->operacoes.find(operacao);
    if (par == tipos_->operacoes.end())
        throw std::logic_error(("o serviço de monitoramento de entregas não tem a operação " + operacao).toStdString());
    return par->second.pedido;
}

const Type& ContratoSivira::Resposta(const QByteArray& operacao) const
{
    // Called only for its check: an unknown operation throws the descriptive logic_error here, so
    // the at() below always finds its entry.
    Pedido(operacao);
    return tipos_->operacoes.at(operacao).resposta;
}

// Makes an Object with starting values. In a new Viagem, IdCliente is 0, PossuiOrdemEspecial is
// false, Peso and InicioCarregamento are nil, and EstimativaInicio is left unset because it is a
// DateTime that may not be nil.
Object ContratoSivira::Novo(const Type& tipo) const
{
    Object o(&tipo);
    for (const Member& m : tipo.members) {
        // Texts, nested objects and lists are left untouched, so nested contracts do not get their
        // defaults from here: the caller runs Novo for each of them.
        if (m.list || m.kind == Kind::Object || m.kind == Kind::Text)
            continue;
        // The integer test comes before the nillable one, which is why nillable integers begin at
        // 0 and not at nil.
        if (m.kind == Kind::Integer)
            o.Set(m.name, 0);
        else if (m.kind == Kind::Boolean)
            o.Set(m.name, false);
        else if (m.nillable)
            o.SetNil(m.name);
    }
    return o;
}

// Lists the operation names in the order in which Tipos registers them, which the sorted map does
// not preserve. The two are separate lists, so a new operation has to be added to both; a name
// present only here makes Pedido throw.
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

// The subset of operations described for plain HTTP, each with its parameter names, answer element
// and list flag. None of them takes an object parameter.
const QList<OperacaoHttpSivira>& OperacoesHttpSivira()
{
    // Built on the first call and kept for the life of the program. The contract used to build it
    // is temporary, which is fine because just the names are taken from it, not its Types.
    static const QList<OperacaoHttpSivira> operacoes = [] {
        // The parameters are the SOAP operation's, by name.
        const ContratoSivira contrato{QByteArray()};
        // The answer names are written by hand since they differ from the SOAP ones:
        // CancelarViagem answers Retorno here, not CancelarViagemResult. For a list the name is
        // that of the item, as with Anomalia.
        const struct {
            const char* nome;
            const char* resposta;
            bool lista;
        } http[] = {{"sgrCancelaProgramacao", "sgrCancelaProgramacaoResult", false},
                    {"sgrRetornaReservasCliente", "sgrRetornaReservasClienteResult", false},
                    {"Autenticar", "Retorno", false},
                    {"GravarLog", "", false},
                    {"RetornarViagemDevolucao", "RetornoDevolucao", true},
                    {"CancelarViagem", "Retorno", false},
                    {"RetornarAnomalias", "Anomalia", true},
                    {"RetornarNFsEntregues", "NotaEntregue", true},
                    {"RetornarStatusVeiculo", "StatusVeiculo", false},
                    {"ConsultarPlacaDisponivel", "StatusVeiculo", false},
                    {"CancelarViagemPlanejada", "Retorno", false}};
        QList<OperacaoHttpSivira> lista;
        for (const auto& o : http) {
            OperacaoHttpSivira op{o.nome, {}, o.resposta, o.lista};
            // Login and Senha come along as the first two parameters, because Pedido includes
            // them. An operation name missing from the contract would throw during this first
            // call.
            for (const Member& m : contrato.Pedido(o.nome).members)
                op.parametros << m.name;
            lista << op;
        }
        return lista;
    }();
    return operacoes;
}

namespace {

// Sends requests with the options fixed at construction. The two named methods build the request
// and unwrap the result; Executar takes a ready request for any operation and returns the whole
// answer element.
class ClienteSivira : public ISiviraFullWebServiceSoap {
public:
    ClienteSivira(std::shared_ptr<const ContratoSivira> contrato, net::soap::CallOptions opcoes)
        : ISiviraFullWebServiceSoap(std::move(contrato)), opcoes_(std::move(opcoes))
    {
    }

    // The viagem passed in should come from this client's contract, starting with Novo on its
    // Viagem type. The caller gets the inner Retorno, not the ImportarViagemResponse around it.
    Object ImportarViagem(const QString& login, const QString& senha, const Object& viagem) override
    {
        Object pedido(&contrato_->Pedido("ImportarViagem"));
        pedido.Set("Login", login).Set("Senha", senha);
        pedido.Child("Viagem") = viagem;
        return Chama(pedido, "ImportarViagemResult");
    }

    // All four values are always set, so an unused one goes out as 0 or as an empty text rather
    // than being left out.
    Object CancelarViagem(const QString& login, const QString& senha, int idViagem, const QString& identificador,
                          const QString& cnpj, const QString& anomalia) override
    {
        Object pedido(&contrato_->Pedido("CancelarViagem"));
        pedido.Set("Login", login)
            .Set("Senha", senha)
            .Set("IdViagem", idViagem)
            .Set("Identificador", identificador)
            .Set("Cnpj", cnpj)
            .Set("Anomalia", anomalia);
        return Chama(pedido, "CancelarViagemResult");
    }

    // The operation is taken from the request's own type name, so the caller cannot pair a request
    // with the wrong answer. Errors of the call itself are not caught here and reach the caller.
    Object Executar(const Object& pedido) override
    {
        const QByteArray& operacao = pedido.type().name;
        const Type& resposta = contrato_->Resposta(operacao);
        // Compares addresses, not contents: a request built on another ContratoSivira, or on a
        // data contract that shares an operation's name such as sgrRetornaReservasCliente, is
        // rejected before anything is sent.
        if (&pedido.type() != &contrato_->Pedido(operacao))
            throw std::logic_error(("pedido de " + operacao + " fora do contrato do serviço").toStdString());
        // The second field joins namespace and operation, so the namespace urn:x and Autenticar
        // give urn:x/Autenticar. The slash is supplied here and the namespace is expected without
        // one at its end.
        const net::soap::Operation op{operacao, contrato_->Namespace() + "/" + operacao, &pedido.type(), &resposta};
        return net::soap::Call(opcoes_, op, pedido);
    }

private:
    // Runs the request and copies out the member named by resultado. An answer without it is
    // raised as ENetError of kind Answer, so callers can tell it from the logic_error of a wrong
    // request.
    Object Chama(const Object& pedido, const char* resultado)
    {
        const Object r = Executar(pedido);
        const Object* dentro = r.ChildOf(resultado);
        if (!dentro)
            throw net::ENetError(net::ENetError::Kind::Answer,
                                 QStringLiteral("O serviço de monitoramento de entregas respondeu sem %1.")
                                     .arg(QLatin1String(resultado)));
        // Returned by value because r, which owns the element, ends with this method.
        return *dentro;
    }

    net::soap::CallOptions opcoes_;
};

} // namespace

// The caller owns the returned client. endereco overrides the configured address for this client
// only, and captura is taken over by it.
std::unique_ptr<ISiviraFullWebServiceSoap> GetSiviraFullWebServiceSoap(const ConfiguracaoSivira& configuracao,
                                                                       const QUrl& endereco, CapturaSivira captura)
{
    net::soap::CallOptions opcoes;
    // Chosen before the namespace, which may be derived from it: with no namespace configured,
    // clients for two addresses have two different namespaces.
    opcoes.url = endereco.isEmpty() ? configuracao.enderecoPadrao : endereco;
    opcoes.service = QStringLiteral("de monitoramento de entregas");
    opcoes.connectTimeoutMs = configuracao.tempoConexaoMs;
    opcoes.totalTimeoutMs = configuracao.tempoTotalMs;
    opcoes.caBundle = configuracao.autoridades;
    // The password never reaches a copy of the request.
    opcoes.masked = {"Senha"};
    // The capture functions are moved into the options and so live as long as the client; whatever
    // they refer to must live that long too.
    opcoes.capture = std::move(captura.requisicao);
    opcoes.answered = std::move(captura.resposta);
    // Without a namespace of its own the service's is its address, as the
    // stored copies write it.
    const QByteArray ns = configuracao.namespaceServico.isEmpty() ? opcoes.url.toString().toUtf8()
                                                                  : configuracao.namespaceServico;
    // ns is a copy of its own, so moving opcoes in the same call cannot disturb it. The contract
    // is shared, so it can go on living after the client if someone else holds it.
    return std::make_unique<ClienteSivira>(std::make_shared<const ContratoSivira>(ns), std::move(opcoes));
}

} // namespace ne::logistics::sivira
