#pragma once
// "Observações": the free-text remark of the documents selected in an
// e-document manager. The current document's remark is shown and edited in
// memory only; saving writes the text into every selected document of the
// kind in one transaction. Cancelled documents keep their remark.
#include "forms/detail_grid.h"

#include "platform/ui/controls.h"
#include "platform/ui/prompts.h"

#include <QString>
#include <QStringList>

namespace ne::data {
class Database;
class DataSource;
}
namespace ne::ui {
class DBMemo;
}
namespace ne::edoc {
class IImplementsEdoc;
}

namespace ne::edoc::observacoes {

struct DestinoObservacao;

class TF_eDocObservacao : public forms::TF_DetailGrid5 {
public:
    // `prompts` asks the question of several documents and tells what was
    // not written.
    explicit TF_eDocObservacao(QWidget* owner = nullptr, ui::PromptService& prompts = ui::InteractivePrompts());

    // Set by the manager before it shows the editor: the current document's
    // situation ("C" cancelled: read-only), the kind of remark, the
    // database written, the remarks row shown and the manager whose
    // selection is written.
    void prc_set_situacaoDocumento(const QString& situacao) { situacao_ = situacao; }
    void prc_set_tipoObservacao(const QString& tipo) { tipoObservacao_ = tipo; }
    void prc_set_database(data::Database* database) { database_ = database; }
    void prc_set_dsObservacoes(data::DataSource* dataSource);
    void prc_set_telaEdoc(IImplementsEdoc* telaEdoc) { telaEdoc_ = telaEdoc; }

    ui::Label* Label1;
    ui::DBMemo* DBMemo1;

    // Writes the remark, then closes the editor whatever the outcome.
    void B_GravaClick() override;

    // The documents of the last save left unchanged because they are
    // cancelled (their numbers).
    const QStringList& Canceladas() const { return canceladas_; }

protected:
    void FormShow() override;

private:
    void gravaObservacoes();
    void gravarObservacoes(const DestinoObservacao& destino, const std::vector<double>& chaves);
    std::vector<double> ChavesDaSelecao(data::Query* selecao, const QString& campo) const;

    ui::PromptService& prompts_;
    QString situacao_;
    QString tipoObservacao_;
    data::Database* database_ = nullptr;
    data::DataSource* dataSource_ = nullptr;
    IImplementsEdoc* telaEdoc_ = nullptr;
    QStringList canceladas_;
};

} // namespace ne::edoc::observacoes
