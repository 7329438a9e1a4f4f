#pragma once
// The local copies of notes that never reached SEFAZ (and of cancelled notes
// printed with the stamp), drawn from the database on the band engine: the
// NF-e copy laid out like a DANFE (issuer, recipient, instalments, taxes,
// carrier and volumes, items, additional data) and the service note's copy
// (provider, customer, instalments, services). Both carry the company's logo
// when it has one; the title follows the note's own situation.
#include "platform/report/report.h"
#include "platform/report/row_source.h"

#include <QImage>

#include <memory>

namespace ne::edoc::impressao {

struct NotaImpressao;

struct Conferencia {
    report::Report relatorio;
    std::unique_ptr<report::MemoryRowSource> itens;
};

// The company's logo, read the first time a copy asks for it: a run of many
// copies reads it once. A company without a logo (or one that cannot be
// read) prints without it.
class LogoDasConferencias {
public:
    const QImage& Imagem();

private:
    bool lido_ = false;
    QImage imagem_;
};

std::unique_ptr<Conferencia> ConferenciaNFe(const NotaImpressao& nota, LogoDasConferencias& logo);
std::unique_ptr<Conferencia> ConferenciaNFSe(const NotaImpressao& nota, LogoDasConferencias& logo);

} // namespace ne::edoc::impressao
