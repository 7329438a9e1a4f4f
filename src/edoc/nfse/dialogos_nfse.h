#pragma once
// The key of a Birigui NFS-e that the city hall rejected without returning
// it, registered by hand at the NFS-e component's own table.
//
// The key step is an installation's choice (off by default): it writes into
// another product's table, so it runs only where the installation names
// that database and allows it.
#include "edoc/nfse/roads_nfse.h"
#include "forms/single_forms.h"
#include "platform/ui/controls.h"

#include <QDate>

#include <memory>

namespace ne::data {
class Database;
}

namespace ne::edoc::nfse {

// The key consulted at the city hall onto the rejected RPS of that number in
// the component's table: one transaction, exactly one row, values bound.
// Answers the rows changed; raises, with nothing changed, when none or
// several rejected rows have that number.
int AplicaChaveNFSe(data::Database& banco, const QString& numeroRps, const QString& chave, const QDate& hoje);

class TF_eDocSetaChaveNFSe : public forms::TFilter {
public:
    TF_eDocSetaChaveNFSe(data::Database& banco, QWidget* owner = nullptr);
    ui::Edit* edNFSe;
    ui::Edit* edChave;
    ui::Label* lblExplicacao;

    void B_OKClick() override;

private:
    data::Database& banco_;
};

// Whether the installation registers keys by hand (NE_NFSE_CHAVE_MANUAL or
// edoc/nfse_chave_manual = 1) and which database holds the component's
// table (NE_EDOC_NFSE_BANCO or edoc/nfse_banco, a server name).
bool ChaveManualNFSeHabilitada();

// The key step over the dialog, shown through the road's prompts: nobody
// watching, the dialog is refused and the note waits in processing.
class ChaveManualNFSe : public IChaveManualNFSe {
public:
    explicit ChaveManualNFSe(data::Database& banco) : banco_(banco) {}
    bool Registra(const QString& numeroRps, ui::RoadLog& log) override;

private:
    data::Database& banco_;
};

// The installation's key step, or none when it is off (the default). Raises
// when it is on and the component's database cannot be opened.
class ChaveManualInstalacao : public IChaveManualNFSe {
public:
    static std::unique_ptr<ChaveManualInstalacao> Cria();
    ~ChaveManualInstalacao() override;
    bool Registra(const QString& numeroRps, ui::RoadLog& log) override;

private:
    ChaveManualInstalacao();
    std::unique_ptr<data::Database> banco_;
};

} // namespace ne::edoc::nfse
