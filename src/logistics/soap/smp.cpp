/*
 * Describes the SMP service's SOAP contract as data and offers a client that calls its operations.
 * A configuration supplies the namespaces, from which one table of message types is built; those
 * types point at each other by address, so the table stays in one place for as long as the
 * contract lives. Each client method fills a request element with the token and its parameters,
 * sends it, and hands back the result element found inside the answer. The address and time limits
 * are fixed when the client is created, so a later change of settings reaches only clients created
 * after it.
 */
#include "logistics/soap/smp.h"

#include "platform/net/net_error.h"
#include "platform/util/settings.h"

#include <algorithm>
#include <initializer_list>
#include <stdexcept>

namespace ne::logistics::smp {

using net::soap::Kind;
using net::soap::Member;
using net::soap::Object;
using net::soap::Type;

namespace {

// Text is nillable unless the caller says otherwise, while the integer and date-time helpers below
// default to not nillable. A bare Int("IdSMP") is therefore a required number and Int("IdRota",
// true) one that may be nil.
Member Txt(const char* nome, bool nulo = true) { return Member{nome, Kind::Text, nullptr, nulo}; }
Member Int(const char* nome, bool nulo = false) { return Member{nome, Kind::Integer, nullptr, nulo}; }
Member Bool(const char* nome) { return Member{nome, Kind::Boolean}; }
Member Data(const char* nome, bool nulo = false) { return Member{nome, Kind::DateTime, nullptr, nulo}; }
Member Dec(const char* nome) { return Member{nome, Kind::Decimal}; }
// A list needs both the item's type and the element name each item is written under; the second
// `true` is what tells it from the single object that Obj builds. The type is kept as a pointer,
// so it may still be unfilled here but must not move afterwards.
Member Lista(const char* nome, const Type* item, const char* itemNome)
{
    return Member{nome, Kind::Object, item, true, true, itemNome};
}
Member Obj(const char* nome, const Type* tipo) { return Member{nome, Kind::Object, tipo, true}; }
// Gives one member a namespace of its own, for answers whose inherited members belong to another
// namespace than the type holding them. The member is taken by value, so the argument is left as
// it was.
Member Em(Member m, const QByteArray& ns)
{
    m.ns = ns;
    return m;
}

} // namespace

// The types refer to one another through addresses of this struct's own fields. A copy or a move
// would leave the new object's members pointing into the old one, so it is built once on the heap
// and reached only by reference.
struct ContratoSMP::Tipos {
    // These are filled by the constructor's initializer list, before its body uses them in the
    // type definitions. `s` is the service's own namespace, used for the operation wrappers; the
    // others are namespaces of data contracts.
    QByteArray s, modelo, chamada, retorno, modeloRetorno, filtroPlano, preSMPns, negocioRetorno;
    Type rastreador, veiculo, motorista, coordenada, carga, documento, ponto, smp, busca, cancela;
    Type filtroPlanoViagem, buscaPlanoViagem, buscaTiposCarga, buscaTipoCarga, finaliza, tipoCarga, pontoInteresse,
        planoViagem, resumida, pontoReprogramacao, reprograma, preCarregamento;
    Type preVeiculo, preRastreador, preMotorista, preCarga, prePonto, preSMP;
    Type mensagem, retornoInsere, retornoBusca, retornoCancela, retornoBuscaLista, retornoInserePonto,
        retornoFinaliza, retornoBuscaTiposCarga, retornoBuscaTipoCarga, retornoBuscaPlanoViagem,
        retornoAtualizaPreSMP, retornoReprograma, retornoInserePreSMP;
    // Names ending in Op are the request wrappers, kept apart from the parameter types of similar
    // name: `busca` is the search criteria, `buscaOp` the BuscaSMP element that carries it.
    // `insere` is a wrapper too, since its parameter type is called `smp`.
    Type insere, insereResposta, buscaOp, buscaResposta, cancelaOp, cancelaResposta;
    Type buscaListaOp, buscaListaResposta, inserePontoOp, inserePontoResposta, finalizaOp, finalizaResposta,
        buscaTiposCargaOp, buscaTiposCargaResposta, buscaTipoCargaOp, buscaTipoCargaResposta, buscaPlanoOp,
        buscaPlanoResposta, atualizaPreSMPOp, atualizaPreSMPResposta, reprogramaOp, reprogramaResposta,
        inserePreSMPOp, inserePreSMPResposta;

    // The members of `base` but those named, with the ones named in
    // `nulos` made nillable.
    static std::vector<Member> Sem(const Type& base, std::initializer_list<const char*> fora,
                                   std::initializer_list<const char*> nulos = {})
    {
        // The result keeps the base's order, because members are only skipped and never
        // rearranged. Iterating by value matters as well: setting the nillable flag on the copy
        // leaves the base type unchanged.
        std::vector<Member> membros;
        for (Member m : base.members) {
            // The comparison is by text, and a name that matches no member is passed over without
            // an error. After renaming a member of a base type, check the lists given to this
            // function, or the member will quietly stay in.
            if (std::any_of(fora.begin(), fora.end(), [&](const char* n) { return m.name == n; }))
                continue;
            if (std::any_of(nulos.begin(), nulos.end(), [&](const char* n) { return m.name == n; }))
                m.nillable = true;
            membros.push_back(m);
        }
        return membros;
    }

    // The contract base is joined to each suffix with nothing in between, so the configured value
    // has to bring its own separator. In the body, order counts only where a type's members are
    // copied from another (`ponto`, `veiculo`): the source must be filled first. Where only an
    // address is taken, the order is free.
    explicit Tipos(const ConfiguracaoSMP& c)
        : s(c.namespaceServico),
          modelo(c.baseContratos + "ApisulLog.Integracao.Modelo"),
          chamada(c.baseContratos + "ApisulLog.Integracao.Modelo.Chamada"),
          retorno(c.baseContratos + "ApisulLog.Integracao.Modelo.Retorno"),
          modeloRetorno(c.baseContratos + "ApisulLog.Modelo.Retorno"),
          filtroPlano(c.baseContratos + "ApisulLog.Modelo.Filtro.SMPPlanoViagem"),
          preSMPns(c.baseContratos + "ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP"),
          negocioRetorno(c.baseContratos + "ApisulLog.Negocio.Integracao.Modelo.Retorno")
    {
        // In the data contracts, members stand in ordinal alphabetical order, capitals before
        // small letters, as WCF data contracts order them by default. That is why, in the point
        // type, CEP and CNPJ come before Cargas, and IdTipoPontoSMP before Identificador. Put a
        // new member in its sorted place, not at the end.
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
        // The type contains a list of itself, so a document can carry nested documents to whatever
        // depth the objects have. This works because the list holds only the address of
        // `documento`, which is already valid while the field is being assigned.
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
        // Vehicles, drivers, trackers and points hang from the trip as lists, and each point has
        // its own loads, coordinates and documents. Trackers can appear in two places: directly on
        // the trip and inside each vehicle.
        smp = {"SMPModeloIntegracao", modelo,
               {Int("AnoSMP"), Txt("CNPJEmbarcador"), Txt("CNPJTransportadora"), Data("DataInicioViagem"),
                Txt("DocumentoControle"), Int("IdEmitenteEmbarcador"), Int("IdEmitenteTransportadora"),
                Int("IdRota", true), Int("IdSMP"), Int("IdTipoOperacao"), Txt("Manifesto"),
                Lista("Motoristas", &motorista, "MotoristaModeloIntegracao"), Txt("NomeRota"), Txt("NomeSolicitante"),
                Int("NumeroSMP"), Txt("Observacao"), Lista("Pontos", &ponto, "SMPPontoModeloIntegracao"),
                Lista("Rastreadores", &rastreador, "RastreadorModeloIntegracao"), Txt("Status"),
                Lista("Veiculos", &veiculo, "VeiculoModeloIntegracao")}};
        // The search takes IdSMP besides year and number, whereas cancelling and finishing take
        // only year and number. These parameter types live in the `chamada` namespace, not in
        // `modelo` with the trip itself.
        busca = {"BuscaSMPModeloIntegracao", chamada, {Int("AnoSMP"), Int("IdSMP"), Int("NumeroSMP")}};
        cancela = {"CancelaSMPModeloIntegracao", chamada, {Int("AnoSMP"), Int("NumeroSMP")}};

        // The operations the trip form does not call, for a road that will.
        filtroPlanoViagem = {"FiltroBuscaSMPPlanoViagem", filtroPlano, {Int("AnoSMP"), Int("NumeroSMP")}};
        buscaPlanoViagem = {"BuscaSMPPlanoViagemModeloIntegracao", chamada,
                            {Lista("BuscaSMPPlanoViagem", &filtroPlanoViagem, "FiltroBuscaSMPPlanoViagem")}};
        // This type and the next have the same single text member and differ only in their names.
        // They must stay separate, because the element name of each belongs to a different
        // operation: one answers a list of load types, the other a single one.
        buscaTiposCarga = {"BuscaTiposCargaModeloIntegracao", chamada, {Txt("TipoCarga")}};
        buscaTipoCarga = {"BuscaTipoCargaModeloIntegracao", chamada, {Txt("TipoCarga")}};
        finaliza = {"FinalizaSMPModeloIntegracao", chamada, {Int("AnoSMP"), Int("NumeroSMP")}};
        tipoCarga = {"TipoCargaModeloIntegracao", modelo, {Int("IdTipoCarga"), Txt("TipoCarga")}};
        pontoInteresse = {"SMPPlanoViagemPontoInteresseModeloIntegracao", modelo,
                          {Txt("Cidade"), Txt("Endereco"), Txt("Identificador"), Txt("Tipo"), Txt("UF")}};
        // PrevisaoChegada is required here but nillable in a point, so the two members of the same
        // name do not follow the same rule.
        planoViagem = {"SMPPlanoViagemModeloIntegracao", modelo,
                       {Int("AnoSMP"), Txt("DescricaoRota"), Txt("DocumentoControle"), Txt("Embarcador"),
                        Txt("LocalizacaoDestino"), Txt("LocalizacaoOrigem"),
                        Lista("Motoristas", &motorista, "MotoristaModeloIntegracao"), Int("NumeroSMP"),
                        Txt("ObservacaoSMP"), Txt("OrientacoesGerais"),
                        Lista("Pontos", &ponto, "SMPPontoModeloIntegracao"),
                        Lista("PontosInteresse", &pontoInteresse, "SMPPlanoViagemPontoInteresseModeloIntegracao"),
                        Data("PrevisaoChegada"), Data("PrevisaoInicio"), Txt("TipoOperacao"), Txt("Transportador"),
                        Lista("Veiculos", &veiculo, "VeiculoModeloIntegracao")}};
        resumida = {"SMPResumidaModeloIntegracao", modelo,
                    {Txt("CNPJTransportadora"), Data("DataInicioViagem"), Txt("DocumentoControle"), Txt("Frota"),
                     Int("NumeroSMP"), Txt("Placa"), Txt("Status")}};
        // A rescheduled point is a point with its state; the base's members first.
        pontoReprogramacao = {"SMPPontoReprogramacaoModeloIntegracao", modelo, ponto.members};
        // The new member goes after the 23 copied from `ponto`, making 24. Inherited members
        // precede a derived type's own, so StatusPonto is last even though it would sort before
        // Telefone. Members added to `ponto` reach this type too, as long as they are added before
        // the copy above.
        pontoReprogramacao.members.push_back(Int("StatusPonto"));
        // Unlike the parameters for searching, cancelling and finishing, this one is in the
        // `modelo` namespace. Its points are of the extended type, so each can carry a StatusPonto
        // that an ordinary point has no member for.
        reprograma = {"ReprogramaSMPModeloIntegracao", modelo,
                      {Int("AnoSMP"), Txt("NomeRota"), Int("NumeroSMP"),
                       Lista("Pontos", &pontoReprogramacao, "SMPPontoReprogramacaoModeloIntegracao")}};
        preCarregamento = {"PreSMPCarregamentoModeloIntegracao", modelo,
                           {Int("AnoSMP"), Txt("CNPJEmbarcador"), Txt("CNPJTransportadora"),
                            Data("DataInicioCarregamento"), Txt("DocumentoControle"), Int("IdTipoOperacao"),
                            Int("NumeroSMP"), Lista("Pontos", &ponto, "SMPPontoModeloIntegracao"),
                            Lista("Veiculos", &veiculo, "VeiculoModeloIntegracao")}};
        // Of the vehicle's 26 members 23 remain, and three that are required in the full type
        // become nillable. Dropping Rastreadores means that in this request trackers are given
        // only in the list on the pre-trip itself.
        preVeiculo = {"PreSMPVeiculoModeloIntegracao", preSMPns,
                      Sem(veiculo, {"IdVeiculo", "Rastreadores", "VelocidadeMedia"},
                          {"Autonomo", "Emblemado", "IdTipoClassificacao"})};
        preRastreador = {"PreSMPRastreadorModeloIntegracao", preSMPns,
                         {Txt("EmitenteCNPJ"), Bool("EquipamentoMovel"), Int("IdFabricante"),
                          Int("IdTipoComunicacao"), Txt("Numero")}};
        preMotorista = {"PreSMPMotoristaModeloIntegracao", preSMPns,
                        {Int("IdTipoDocumento"), Int("IdTipoMotorista"), Txt("Nome"), Txt("NumeroDocumento"),
                         Txt("Sobrenome")}};
        preCarga = {"PreSMPPontoCargaModeloIntegracao", preSMPns,
                    {Txt("CNPJRemetente"), Txt("Projeto"), Txt("TipoCarga"), Dec("ValorCarga")}};
        // Leaves 20 of the point's 23 members. The copy still has its Cargas list pointing at the
        // full load type, which the loop below replaces; Coordenadas keeps the shared coordinate
        // type from `modelo`.
        prePonto = {"PreSMPPontoModeloIntegracao", preSMPns,
                    Sem(ponto, {"Documentos", "IdPontoGeografico", "IdSMPPonto"})};
        // The loop runs by reference because it edits the members in place. Type and item name are
        // changed together: with only one of them replaced, the items would be named after one
        // load type and laid out as the other.
        for (Member& m : prePonto.members)
            if (m.name == "Cargas") {
                m.type = &preCarga;
                m.itemName = "PreSMPPontoCargaModeloIntegracao";
            }
        preSMP = {"PreSMPModeloIntegracao", preSMPns,
                  {Txt("CNPJEmbarcador"), Txt("CNPJTransportadora"), Data("DataInicioViagem"),
                   Txt("DocumentoControle"), Int("IdTipoOperacao"),
                   Lista("Motoristas", &preMotorista, "PreSMPMotoristaModeloIntegracao"), Txt("NomeRota"),
                   Txt("Observacao"), Lista("Pontos", &prePonto, "PreSMPPontoModeloIntegracao"),
                   Lista("Rastreadores", &preRastreador, "PreSMPRastreadorModeloIntegracao"),
                   Lista("Veiculos", &preVeiculo, "PreSMPVeiculoModeloIntegracao")}};

        mensagem = {"RetornoMensagem", modeloRetorno, {Int("Codigo"), Txt("Mensagem")}};
        // The answers' base members come first, in the base's namespace.
        const Member erros = Em(Lista("MensagensErro", &mensagem, "RetornoMensagem"), modeloRetorno);
        // The answer types are in `retorno`, but the members they inherit keep the base's
        // namespace, so each shared one is marked explicitly. In RetornoInsereSMP the first four
        // are in `modeloRetorno`, while AnoSMP, IdSMP and NumeroSMP carry no mark of their own.
        const Member ok = Em(Bool("TransacaoOk"), modeloRetorno);
        const Member aviso = Em(Lista("MensagensAviso", &mensagem, "RetornoMensagem"), modeloRetorno);
        const Member sucesso = Em(Lista("MensagensSucesso", &mensagem, "RetornoMensagem"), modeloRetorno);
        retornoInsere = {"RetornoInsereSMP", retorno,
                         {erros, ok, aviso, sucesso, Int("AnoSMP"), Int("IdSMP"), Int("NumeroSMP")}};
        retornoBusca = {"RetornoBuscaSMP", retorno, {erros, ok, Obj("SMP", &smp)}};
        retornoCancela = {"RetornoCancelaSMP", retorno, {erros, ok, Bool("SMPCancelada")}};
        retornoBuscaLista = {"RetornoBuscaListaSMP", retorno,
                             {erros, ok, Lista("ListaResumidaSMPs", &resumida, "SMPResumidaModeloIntegracao")}};
        retornoInserePonto = {"RetornoInserePontoSMP", retorno, {erros, ok, aviso, sucesso}};
        retornoFinaliza = {"RetornoFinalizaSMP", retorno, {erros, ok, Bool("SMPFinalizada")}};
        retornoBuscaTiposCarga = {"RetornoBuscaTiposCarga", retorno,
                                  {erros, ok, Lista("TiposCarga", &tipoCarga, "TipoCargaModeloIntegracao")}};
        retornoBuscaTipoCarga = {"RetornoBuscaTipoCarga", retorno, {erros, ok, Obj("TipoCarga", &tipoCarga)}};
        retornoBuscaPlanoViagem = {
            "RetornoBuscaSMPPlanoViagem", retorno,
            {erros, ok, Lista("ListaSMPPlanoViagem", &planoViagem, "SMPPlanoViagemModeloIntegracao")}};
        retornoAtualizaPreSMP = {"RetornoAtualizaPreSMPCarregamento", retorno,
                                 {erros, ok, aviso, sucesso, Int("AnoSMP"), Int("NumeroSMP")}};
        retornoReprograma = {"RetornoReprogramaSMP", retorno,
                             {erros, ok, aviso, sucesso, Int("AnoSMP"), Int("IdSMP"), Int("NumeroSMP")}};
        // This answer alone is in `negocioRetorno`; the other answers are in `retorno`. Its
        // inherited members still use `modeloRetorno`, as in the rest.
        retornoInserePreSMP = {"RetornoInserePreSMP", negocioRetorno,
                               {erros, ok, aviso, sucesso, Int("AnoSMP"), Int("NumeroSMP")}};

        // Wrappers list the token first and then the parameters in the operation's order, not
        // alphabetically. The member is spelled "token" in every request, and GetISMP masks by
        // that exact name, so an operation spelling it differently would show its token in the
        // captured request.
        insere = {"InsereSMP", s, {Int("token"), Obj("smp", &smp)}};
        insereResposta = {"InsereSMPResponse", s, {Obj("InsereSMPResult", &retornoInsere)}};
        buscaOp = {"BuscaSMP", s, {Int("token"), Obj("buscaSMPModeloIntegracao", &busca)}};
        buscaResposta = {"BuscaSMPResponse", s, {Obj("BuscaSMPResult", &retornoBusca)}};
        cancelaOp = {"CancelaSMP", s, {Int("token"), Obj("cancelaSMPModeloIntegracao", &cancela)}};
        cancelaResposta = {"CancelaSMPResponse", s, {Obj("CancelaSMPResult", &retornoCancela)}};
        buscaListaOp = {"BuscaListaSMP", s, {Int("token")}};
        buscaListaResposta = {"BuscaListaSMPResponse", s, {Obj("BuscaListaSMPResult", &retornoBuscaLista)}};
        inserePontoOp = {"InserePontoSMP", s,
                         {Int("token"), Lista("listPontoSMP", &ponto, "SMPPontoModeloIntegracao"), Int("idSMP")}};
        inserePontoResposta = {"InserePontoSMPResponse", s, {Obj("InserePontoSMPResult", &retornoInserePonto)}};
        finalizaOp = {"FinalizaSMP", s, {Int("token"), Obj("finalizaSMPModeloIntegracao", &finaliza)}};
        finalizaResposta = {"FinalizaSMPResponse", s, {Obj("FinalizaSMPResult", &retornoFinaliza)}};
        buscaTiposCargaOp = {"BuscaTiposCarga", s,
                             {Int("token"), Obj("buscaTiposCargaModeloIntegracao", &buscaTiposCarga)}};
        buscaTiposCargaResposta = {"BuscaTiposCargaResponse", s,
                                   {Obj("BuscaTiposCargaResult", &retornoBuscaTiposCarga)}};
        buscaTipoCargaOp = {"BuscaTipoCarga", s,
                            {Int("token"), Obj("buscaTipoCargaModeloIntegracao", &buscaTipoCarga)}};
        buscaTipoCargaResposta = {"BuscaTipoCargaResponse", s,
                                  {Obj("BuscaTipoCargaResult", &retornoBuscaTipoCarga)}};
        buscaPlanoOp = {"BuscaSMPPlanoViagem", s, {Int("token"), Obj("buscaSMPPlanoViagem", &buscaPlanoViagem)}};
        buscaPlanoResposta = {"BuscaSMPPlanoViagemResponse", s,
                              {Obj("BuscaSMPPlanoViagemResult", &retornoBuscaPlanoViagem)}};
        // The parameter called preSMPModeloIntegracao takes the loading type `preCarregamento`,
        // not `preSMP`. The type named PreSMPModeloIntegracao belongs to InserePreSMP further
        // down, whose parameter is called "preSMP".
        atualizaPreSMPOp = {"AtualizaPreSMPCarregamento", s,
                            {Int("token"), Obj("preSMPModeloIntegracao", &preCarregamento)}};
        atualizaPreSMPResposta = {"AtualizaPreSMPCarregamentoResponse", s,
                                  {Obj("AtualizaPreSMPCarregamentoResult", &retornoAtualizaPreSMP)}};
        reprogramaOp = {"ReprogramaSMP", s, {Int("token"), Obj("reprogramacaoModeloIntegracao", &reprograma)}};
        reprogramaResposta = {"ReprogramaSMPResponse", s, {Obj("ReprogramaSMPResult", &retornoReprograma)}};
        inserePreSMPOp = {"InserePreSMP", s, {Int("token"), Obj("preSMP", &preSMP)}};
        inserePreSMPResposta = {"InserePreSMPResponse", s, {Obj("InserePreSMPResult", &retornoInserePreSMP)}};
    }

    // Every data contract of the service.
    std::vector<const Type*> Contratos() const
    {
        // The list is kept by hand and is what Tipo searches: a contract added to the struct but
        // not here cannot be found by name. The request and response wrappers are left out, so
        // asking Tipo for "InsereSMP" throws.
        return {&rastreador, &veiculo, &motorista, &coordenada, &carga, &documento, &ponto, &smp, &busca, &cancela,
                &filtroPlanoViagem, &buscaPlanoViagem, &buscaTiposCarga, &buscaTipoCarga, &finaliza, &tipoCarga,
                &pontoInteresse, &planoViagem, &resumida, &pontoReprogramacao, &reprograma, &preCarregamento,
                &preVeiculo, &preRastreador, &preMotorista, &preCarga, &prePonto, &preSMP, &mensagem,
                &retornoInsere, &retornoBusca, &retornoCancela, &retornoBuscaLista, &retornoInserePonto,
                &retornoFinaliza, &retornoBuscaTiposCarga, &retornoBuscaTipoCarga, &retornoBuscaPlanoViagem,
                &retornoAtualizaPreSMP, &retornoReprograma, &retornoInserePreSMP};
    }
};

// The heap allocation gives the type table a fixed address, on which the pointers between types
// depend. The references returned by the accessors below are valid only while this contract
// exists.
ContratoSMP::ContratoSMP(const ConfiguracaoSMP& configuracao) : tipos_(std::make_unique<Tipos>(configuracao)) {}
// Defaulted here, where Tipos is a complete type, since the unique_ptr cannot destroy an
// incomplete one.
ContratoSMP::~ContratoSMP() = default;
const Type& ContratoSMP::SMP() const { return tipos_->smp; }
const Type& ContratoSMP::Veiculo() const { return tipos_->veiculo; }
const Type& ContratoSMP::Rastreador() const { return tipos_->rastreador; }
const Type& ContratoSMP::Motorista() const { return tipos_->motorista; }
const Type& ContratoSMP::Ponto() const { return tipos_->ponto; }
const Type& ContratoSMP::BuscaSMP() const { return tipos_->busca; }
const Type& ContratoSMP::CancelaSMP() const { return tipos_->cancela; }
const Type& ContratoSMP::Tipo(const QByteArray& nome) const
{
    // The search goes one by one and compares the exact XML name, including case. The names in the
    // list are all different, so the first match is the only one.
    for (const Type* t : tipos_->Contratos())
        if (t->name == nome)
            return *t;
    throw std::logic_error(("o serviço SMP não tem o tipo " + nome).toStdString());
}

// Reads the settings afresh on each call and keeps nothing between calls.
ConfiguracaoSMP ConfiguracaoSMPInstalacao()
{
    ConfiguracaoSMP c;
    c.host = InstallationSetting("NE_SMP_HOST", QStringLiteral("smp/host")).trimmed();
    const QString ns = InstallationSetting("NE_SMP_NAMESPACE", QStringLiteral("smp/namespace")).trimmed();
    // A blank setting leaves the value ConfiguracaoSMP starts with, instead of wiping the
    // namespace. The contract base below follows the same rule, while host and authorities are
    // stored even when blank.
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

// The scheme is always https and the path is fixed, so the host setting should hold only a name
// and, if needed, a port.
QUrl EnderecoSMP(const ConfiguracaoSMP& configuracao)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    const QString host = configuracao.host.trimmed();
    const qsizetype doisPontos = host.lastIndexOf(u':');
    bool temPorta = false;
    // Only text after the last colon that reads wholly as a number counts as a port.
    // "servidor:8443" has its colon at 8, giving host "servidor" and port 8443. "servidor" has
    // none, so no port is set and the scheme's default applies. A bracketed IPv6 host without a
    // port also stays whole, because "1]" is not a number.
    const int porta = doisPontos > 0 ? host.mid(doisPontos + 1).toInt(&temPorta) : 0;
    url.setHost(temPorta ? host.left(doisPontos) : host);
    if (temPorta)
        url.setPort(porta);
    url.setPath(QStringLiteral("/ApisulLog.Integracao.SMP.svc"));
    return url;
}

namespace {

// Most operations take a token and one object and go through Chama; the two with another shape
// build their request themselves and join at Envia. The contract held by the base class keeps
// alive the types that requests and operations point to.
class ClienteSMP : public ISMP {
public:
    ClienteSMP(std::shared_ptr<const ContratoSMP> contrato, net::soap::CallOptions opcoes)
        : ISMP(std::move(contrato)), opcoes_(std::move(opcoes))
    {
    }

    Object InsereSMP(int token, const Object& smp) override
    {
        const auto& t = contrato_->tipos();
        // The two names must match the members declared in the wrappers: "smp" in `insere` and
        // "InsereSMPResult" in `insereResposta`. The other operations pair their strings with
        // their types in the same way.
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
    Object BuscaListaSMP(int token) override
    {
        const auto& t = contrato_->tipos();
        // There is no parameter object to copy, so this request holds the token alone and skips
        // Chama.
        Object pedido(&t.buscaListaOp);
        pedido.Set("token", token);
        return Envia(t.buscaListaOp, t.buscaListaResposta, pedido, "BuscaListaSMPResult");
    }
    Object InserePontoSMP(int token, const std::vector<Object>& pontos, qint64 idSMP) override
    {
        const auto& t = contrato_->tipos();
        Object pedido(&t.inserePontoOp);
        pedido.Set("token", token);
        // Done before the loop so that the list is marked as given even when `pontos` is empty and
        // nothing is appended.
        pedido.SpecifyList("listPontoSMP");
        for (const Object& ponto : pontos)
            pedido.Append("listPontoSMP") = ponto;
        pedido.Set("idSMP", idSMP);
        return Envia(t.inserePontoOp, t.inserePontoResposta, pedido, "InserePontoSMPResult");
    }
    Object FinalizaSMP(int token, const Object& finaliza) override
    {
        const auto& t = contrato_->tipos();
        return Chama(t.finalizaOp, t.finalizaResposta, token, "finalizaSMPModeloIntegracao", finaliza,
                     "FinalizaSMPResult");
    }
    Object BuscaTiposCarga(int token, const Object& busca) override
    {
        const auto& t = contrato_->tipos();
        return Chama(t.buscaTiposCargaOp, t.buscaTiposCargaResposta, token, "buscaTiposCargaModeloIntegracao", busca,
                     "BuscaTiposCargaResult");
    }
    Object BuscaTipoCarga(int token, const Object& busca) override
    {
        const auto& t = contrato_->tipos();
        return Chama(t.buscaTipoCargaOp, t.buscaTipoCargaResposta, token, "buscaTipoCargaModeloIntegracao", busca,
                     "BuscaTipoCargaResult");
    }
    Object BuscaSMPPlanoViagem(int token, const Object& busca) override
    {
        const auto& t = contrato_->tipos();
        return Chama(t.buscaPlanoOp, t.buscaPlanoResposta, token, "buscaSMPPlanoViagem", busca,
                     "BuscaSMPPlanoViagemResult");
    }
    Object AtualizaPreSMPCarregamento(int token, const Object& preSMP) override
    {
        const auto& t = contrato_->tipos();
        return Chama(t.atualizaPreSMPOp, t.atualizaPreSMPResposta, token, "preSMPModeloIntegracao", preSMP,
                     "AtualizaPreSMPCarregamentoResult");
    }
    Object ReprogramaSMP(int token, const Object& reprogramacao) override
    {
        const auto& t = contrato_->tipos();
        return Chama(t.reprogramaOp, t.reprogramaResposta, token, "reprogramacaoModeloIntegracao", reprogramacao,
                     "ReprogramaSMPResult");
    }
    Object InserePreSMP(int token, const Object& preSMP) override
    {
        const auto& t = contrato_->tipos();
        return Chama(t.inserePreSMPOp, t.inserePreSMPResposta, token, "preSMP", preSMP, "InserePreSMPResult");
    }

private:
    // The operation's wrapper: the token, then the object parameter, copied
    // member by member into the request element.
    Object Chama(const Type& operacao, const Type& resposta, int token, const char* parametro, const Object& valor,
                 const char* resultado)
    {
        Object pedido(&operacao);
        pedido.Set("token", token);
        CopiaPara(pedido.Child(parametro), valor);
        return Envia(operacao, resposta, pedido, resultado);
    }

    // Every operation ends here. The result is returned whatever it reports: neither TransacaoOk
    // nor MensagensErro is examined, so the caller has to read them to know whether the service
    // accepted the request.
    Object Envia(const Type& operacao, const Type& resposta, const Object& pedido, const char* resultado)
    {
        // The SOAP action is the namespace, the interface name and the operation, for example the
        // namespace followed by "ISMP/BuscaSMP". No slash is added before "ISMP/", so the
        // configured namespace must end with one for the parts to be separated.
        const net::soap::Operation op{operacao.name, contrato_->tipos().s + "ISMP/" + operacao.name, &operacao,
                                      &resposta};
        const Object r = net::soap::Call(opcoes_, op, pedido);
        const Object* dentro = r.ChildOf(resultado);
        // An answer that arrived but lacks the expected result element is raised as an error of
        // kind Answer, so callers never receive an empty object in place of a result.
        if (!dentro)
            throw net::ENetError(net::ENetError::Kind::Answer,
                                 QStringLiteral("O serviço SMP respondeu sem %1.").arg(QLatin1String(resultado)));
        // Returned as a copy, because `dentro` points into the local answer, which ends with this
        // call.
        return *dentro;
    }

    static void CopiaPara(Object& destino, const Object& origem)
    {
        destino = origem;
    }

    net::soap::CallOptions opcoes_;
};

} // namespace

// Each call builds a contract of its own, so two clients do not share Type addresses even with
// equal configurations.
std::unique_ptr<ISMP> GetISMP(const ConfiguracaoSMP& configuracao, const QUrl& endereco, Captura captura)
{
    net::soap::CallOptions opcoes;
    // An address given by the caller replaces the configured one entirely, including scheme, port
    // and path; the host setting is then not consulted.
    opcoes.url = endereco.isEmpty() ? EnderecoSMP(configuracao) : endereco;
    opcoes.service = QStringLiteral("SMP");
    opcoes.connectTimeoutMs = configuracao.tempoConexaoMs;
    opcoes.totalTimeoutMs = configuracao.tempoTotalMs;
    opcoes.caBundle = configuracao.autoridades;
    // The service's token never reaches a copy of the request.
    opcoes.masked = {"token"};
    // `captura` was received by value, so its two callbacks can be moved out separately without
    // touching the caller's copy.
    opcoes.capture = std::move(captura.requisicao);
    opcoes.answered = std::move(captura.resposta);
    return std::make_unique<ClienteSMP>(std::make_shared<const ContratoSMP>(configuracao), std::move(opcoes));
}

} // namespace ne::logistics::smp
