#pragma once
// The payable record: one row of VORNA_FIN.TITULO_PAGAR in a dataset with
// cached updates, the defaults a new payable gets (from the invoice when it
// is one of an invoice's) and the checks that refuse a save.
#include <QObject>
#include <QString>
#include <QVariant>

namespace ne::data {
class DataSource;
class Query;
class UpdateSql;
} // namespace ne::data

namespace ne::payables {

class TituloPagar : public QObject {
public:
    explicit TituloPagar(QObject* owner = nullptr);

    data::Query* Q_TituloPagar;
    data::UpdateSql* UPD_TituloPagar;
    data::DataSource* DS_TituloPagar;

    // The invoice a new payable is taken from (0: none).
    double sequencialNotaEntrada = 0;

    // Opens the dataset on one payable (none for a new one).
    void Abre(double sequencialTituloPagar);

private:
    void Padroes();
    void VerificaAntesDeGravar();
};

} // namespace ne::payables
