#pragma once
// The company's own NF-e on their way to SEFAZ: the ticked notes of the
// manager window's NF-e, load-list or purchase-order tab sent as one lot,
// and notes left in processing brought to their real state, either through
// the company's e-document manager server or through the native engine.
// The window checks the selection (typing for a send, processing for a
// resolve, at most 50, a contingency reason) before it calls a road; the
// road reads the notes itself and writes every step to the road log, whose
// prompts also carry the road's questions (unattended: the default answer).
#include <QString>

#include <vector>

namespace ne::ui {
class FormBusy;
class RoadLog;
}

namespace ne::edoc::nfe {

// The list the ticked notes come from: the load-list tab runs the payment
// steps around the send, the purchase-order tab refuses an entry and a
// return note in one lot.
enum class AbaNFe { NFe, Romaneio, OrdemCompra };

// The emission form chosen in the window's mode list: 1 normal, 4 EPEC,
// 5 FS-DA, 6 SVC-AN, 7 SVC-RS.
struct FormaEmissaoNFe {
    int codigo = 1;
    QString descricao;  // as the mode list shows it ("Normal", "EPEC", "FS-DA" ...)
};

// What the window hands a road.
struct PedidoNFe {
    double codigoEmpresa = 0;
    std::vector<double> idsNotas;  // in the list's order
    AbaNFe aba = AbaNFe::NFe;
    // Sent from the window of the manager server's path.
    bool caminhoServidor = false;
    // The load list the load-list tab is on (its remittance check); 0 none.
    double sequencialRomaneio = 0;
    FormaEmissaoNFe forma;
    QString motivoContingencia;
    // The window's environment label ("Produção", "Homologação"); empty is
    // production.
    QString ambiente;
    // The user's e-document printer when the user prints through the
    // manager server and chose one; empty: none.
    QString impressora;
    // The component path's receipt waits (nfeConfig.ini): the pause between
    // receipt queries and how many queries follow the first.
    int intervaloConsultaMs = 5000;
    int numeroTentativas = 2;
};

// One ticked note as the roads read it from VORNA_NFE.NOTA_FISCAL.
struct NotaSelecionadaNFe {
    double idNotaFiscal = 0;
    double codigoEmpresa = 0;
    QString numeroDocumento;
    QString serie;
    QString chaveAcesso;
    QString situacao;
    int formaEmissao = 1;
    int tipoDocumento = 1;  // 1 exit, 0 entry
    bool temXml = false;    // ARQUIVO_NFE stored
};
// The notes of the ids, in the order given; ids without a note are left out.
std::vector<NotaSelecionadaNFe> LeNotasSelecionadasNFe(const std::vector<double>& ids);

// ---- through the manager server (TF_eDoc) -----------------------------------
void EnviarNFeServidor(const PedidoNFe& pedido, ui::RoadLog& log);
void ResolverNFeServidor(const PedidoNFe& pedido, ui::RoadLog& log);

// ---- through the native engine (TF_eDoc_Nativo) -----------------------------
// `ocupado`: the window's busy guard, held over the receipt waits; null
// unattended.
void EnviarNFeComponente(const PedidoNFe& pedido, ui::RoadLog& log, ui::FormBusy* ocupado);
void ResolverNFeComponente(const PedidoNFe& pedido, ui::RoadLog& log, ui::FormBusy* ocupado);

} // namespace ne::edoc::nfe
