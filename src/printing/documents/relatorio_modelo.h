#pragma once
// Report templates of document models (kind R): an XML text kept in the
// model's MODELO column that describes the page, the bands and their items,
// the groups and the sub-reports. The data come from the model's queries:
// the report reads its top-level query, and a sub-report names the query it
// lists by the query's NOME (a detail query follows its master's row).
//
//   <relatorio dados="TERMO">
//     <pagina papel="A4" orientacao="retrato" margens="10 10 10 10"/>
//     <banda tipo="titulo" altura="12">
//       <texto x="0" y="0" largura="190" altura="8" fonte="14" negrito="1"
//              alinhamento="centro">Termo de Compromisso</texto>
//     </banda>
//     <grupo campo="CLIENTE">
//       <cabecalho altura="6"><campo x="0" y="0" largura="90" altura="5" campo="CLIENTE"/></cabecalho>
//       <rodape altura="6"/>
//     </grupo>
//     <banda tipo="detalhe" altura="6">
//       <campo x="0" y="0" largura="40" altura="5" campo="ROMANEIO"/>
//       <sub-relatorio dados="ITENS">
//         <banda tipo="detalhe" altura="5">
//           <campo x="10" y="0" largura="60" altura="5" campo="PRODUTO"/>
//           <campo x="70" y="0" largura="25" altura="5" campo="PESO" formato="#,##0.000" alinhamento="direita"/>
//         </banda>
//       </sub-relatorio>
//     </banda>
//     <banda tipo="rodape" altura="6">
//       <sistema x="150" y="0" largura="40" altura="5" tipo="pagina-de" alinhamento="direita"/>
//     </banda>
//   </relatorio>
//
// Bands: cabecalho (page header), titulo, cabecalho-colunas, detalhe,
// sumario, rodape (page footer); band flags nova-pagina="1" and
// quebra-depois="1". Items: texto, campo (campo=, formato=), sistema
// (tipo = data | hora | data-hora | pagina | paginas | pagina-de, formato=),
// linha (vertical="1"), retangulo; every item in millimetres (x, y, largura,
// altura) from its band's corner, text items with fonte (points), negrito,
// alinhamento (esquerda | centro | direita), quebra (word wrap) and estica
// (grows with its text).
#include "platform/report/report.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace ne::printing {

// The rows of the query a report or a sub-report names; null when the model
// has no query of that name.
using DadosDoRelatorio = std::function<ne::report::RowSource*(const QString& nome)>;

// Whether the stored template is XML text, as ours are; the binary
// templates of other report generators are refused with their own message.
bool EhModeloRelatorio(const QByteArray& modelo);

// Builds the report of the template. `principal` names the query of the
// report when the template does not (its first top-level query). Throws
// ne::report::EReportError with the text the user is shown when the
// template cannot be read or names data the model does not have.
std::unique_ptr<ne::report::Report> MontaRelatorio(const QByteArray& modelo, const QString& nomeModelo,
                                                   const QString& principal, const DadosDoRelatorio& dados);

} // namespace ne::printing
