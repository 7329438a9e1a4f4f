#pragma once
// The payable record: one row of VORNA_FIN.TITULO_PAGAR in a dataset with
// cached updates, the defaults a new payable gets (from the invoice when it
// is one of an invoice's) and the checks that refuse a save.
#include "platform/util/decimal.h"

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

    // The company chosen in the list a new payable belongs to (0: the
    // session's company).
    double empresaLista = 0;
    // 'O': the payable goes with the document that raised it (the invoice's
    // delete button), so its origin does not refuse the deletion.
    QString v_origem;

    // Opens the dataset on one payable (none for a new one).
    void Abre(double sequencialTituloPagar);

    // How many days back an other-expenses payable may be issued (0: any day).
    static int DiasEmissaoTituloAvulso();
    // Whether the emission date of the payable being entered is checked
    // against those days (and so may be typed).
    bool HabilitarDataEmissao() const;

private:
    void Padroes();
    void DefineEspecie(const QVariant& sequencial);
    void DefineMoeda(const QVariant& indice);
    void VerificaAntesDeGravar();
    void VerificaMatricula();
    void VerificaContrato();
    Decimal AbatimentoDasOcorrencias() const;
    void ValidaDataEmissao();
    void VerificaAntesDeExcluir();
    void AtualizaAprovacao();
    // An invoice shown elsewhere lists its payables again once this change
    // is committed: the one the payable belongs to and the one it left.
    void AvisaNotasDoTitulo();
};

// Whether the contract may be named by a payable of the supplier.
bool ContratoDoFornecedor(const QVariant& contrato, const QVariant& fornecedor);

} // namespace ne::payables
