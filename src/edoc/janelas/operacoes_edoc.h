#pragma once
// What the e-document manager's operations share while a manager is open,
// and the company's e-document settings they go by: business state the
// manager window holds and shows, kept out of its controls.
#include <QString>

#include <optional>

namespace ne::data {
class Query;
}

namespace ne::edoc::janelas {

// The company's e-document settings (VORNA_NFE.PARAMETROS, the sales
// parameters' FS-DA permission), read again whenever the manager moves to
// another company's document.
struct ConfiguracaoEdocEmpresa {
    QString uf;
    // The virtual authoriser the state's NF-e fall back on.
    QString servicoContingencia = QStringLiteral("SCAN");
    // The contingency reasons the company offers, as it lists them.
    QString motivosContingencia;
    // How many days before its expiry the certificate is warned of.
    int diasAvisoCertificado = 50;
    // The company watches its EPEC documents not yet sent, every so many
    // minutes.
    int ativaControleEpec = 0;
    int intervaloControleEpec = 0;
    bool permiteContingenciaFSDA = true;

    // Reads the settings from the company's parameter rows; a company
    // without sales parameters may use FS-DA. Without an NF-e parameter row
    // the settings read before are kept.
    void Le(data::Query& parametros, data::Query& parametrosVendas);
};

// The billing day the sales module set for the load list's notes: with the
// control on, a note is sent in normal mode only on an open billing day.
struct ControleDataFaturamento {
    int parametro = 0;  // 1: the company controls its billing day
    QString data;       // dd/mm/yyyy
    int codigoEmpresa = 0;

    bool Ativo() const { return parametro == 1; }
    // The situation of the day's control row (VORNA_FIS.CONTROLE_DATA_FATURAMENTO);
    // none when the day has no row.
    std::optional<QString> SituacaoDoDia() const;
};

struct EstadoOperacoes {
    // The manager server was out of reach when the window opened: the
    // operations stay off, the extras still serve.
    bool semControle = false;
    ControleDataFaturamento dataFaturamento;
};

} // namespace ne::edoc::janelas
