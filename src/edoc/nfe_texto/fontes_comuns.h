#pragma once
// Pieces of the NF-e text statements that the document kinds write alike:
// the issuing company (records C to C05 and the settings of records A and
// B), an entry or exit note's identification and totals, a recipient that
// is a registered entity, a rural producer's property or a client, the
// carrier, and the tax columns of an item with the tags of its tax groups.
#include <QString>

namespace ne::edoc::nfe_texto {

// A phone as the emitter reads it: its last ten digits.
QString Fone(const QString& coluna);

// The company's columns; they read EMP (VORNA_FIS.EMPRESA), CID_EMP (its
// city) and P (its sales parameters), joined by JuncaoEmpresa. Under
// `semInscricaoMunicipal` the municipal registration and activity are
// blank: a cattle purchase states neither.
QString ColunasEmpresa(bool semInscricaoMunicipal = false);
// A company without a CEP the register knows gives no row.
QString JuncaoEmpresa(const QString& colunaEmpresa);

// An entry note's identification, totals and weights from NE
// (VORNA_MAT.NOTA_ENTRADA) and P, with the model MD of its category, joined
// by JuncaoCategoriaEntrada. `tipoChave` is the kind of note the access key
// is asked for; `naturezaOperacao` replaces the nature's expression and
// `pesos` the net and gross weights' columns.
QString ColunasNotaEntrada(const QString& tipoChave = QStringLiteral("E"), const QString& naturezaOperacao = {},
                           const QString& pesos = {});
// Weights as the entry kinds write them: rounded to the company's decimals,
// blank where the company hides them.
QString PesosNotaEntrada(const QString& pesoLiquido, const QString& pesoBruto);
QString JuncaoCategoriaEntrada();

// An exit note's identification, totals of its tax rows and fiscal
// remarks from NS (VORNA_MAT.NOTA_SAIDA).
QString ColunasNotaSaida();
// The exit note's volumes and weights (qVol to pesoB, each followed by a
// comma), the weights rounded to the company's decimals and blank where the
// company hides them on exit notes.
QString VolumesNotaSaida();

// The recipient's columns from ENT (VORNA_VEN.ENTIDADE), PR (an optional
// VORNA_PEC.PROPRIEDADE_RURAL that stands in with its address and producer
// registration) and CID_DEST (the city of the entity's CEP). For a
// cooperative member, PR is the member's VORNA_COOP.PROPRIEDADE_RURAL: its
// state registration, its CNPJ when it has one, its phone first.
QString ColunasDestinatarioEntidade(bool cooperado = false);

// The client CL (VORNA_FIN.CLIENTE) as recipient, from its register and,
// where it has no value, its entity ENT, with the country PA (VORNA_FIS.PAIS)
// and CID_DEST, the city of its CEP, joined by JuncaoDestinatarioCliente. A
// foreign client (person type "E") has no CNPJ and no city of the register:
// the emitter takes "EXTERIOR" and the country's Bacen code. A farming
// company's note that names a farm (PRA, VORNA_AGR.PROPRIEDADE_RURAL) goes
// to the farm's address, state registration, country and phone; with
// `propriedadePecuaria`, a note of another company that names a livestock
// property (PRP, VORNA_PEC.PROPRIEDADE_RURAL) goes to the property with the
// producer's registration.
QString ColunasDestinatarioCliente(bool propriedadePecuaria = false);
QString JuncaoDestinatarioCliente(const QString& nota, bool propriedadePecuaria = false);

// The carrier's columns (records X03 to X05) from TR
// (VORNA_VEN.TRANSPORTADORA, outer-joined) and ENT_TR (its entity).
// `pagadorNoLugar`, when given, is an expression naming who pays the freight
// in the carrier's place: 'F' the client CL (with ENT, its entity), 'C' the
// company EMP, anything else the carrier itself.
QString ColunasTransportador(const QString& pagadorNoLugar = {});

// The ICMS, IPI, PIS and COFINS columns of the item alias I, whose table
// names its tax columns as VORNA_MAT.ITEM_ENTRADA does; the ICMS base and
// the IPI flag are the kind's own. `reducaoBase` replaces the ICMS base
// reduction's expression; under `semSubstituicao` the substitution's columns
// are blank.
QString ColunasImpostoItem(const QString& reducaoBase = {}, const QString& semSubstituicao = {});

// The item statement `itens` (a SELECT of the columns above) with the tags
// of the tax groups each item's situations pick, in `ordem`.
QString ComTagsDeImposto(const QString& itens, const QString& ordem);

} // namespace ne::edoc::nfe_texto
