#pragma once
// The referenced documents of the invoice (tab "Documentos Relacionados"):
// one row per entry invoice, exit invoice (a whole load list gives one row per
// exit invoice), cattle reception, producer invoice typed by hand or CT-e the
// invoice refers to, of the kind the invoice names, added and
// changed through the referenced-documents dialog and checked before posting.
namespace ne::data {
class DataSet;
}
namespace ne::ui {
class SpeedButton;
}

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;
class TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo;
class AbaDocumentosRelacionados;

class DocumentosReferenciadosNota {
public:
    explicit DocumentosReferenciadosNota(TF_Nota_Entrada_Detalhe_Novo& form);

    ui::SpeedButton* b_addDocumentosRelacionados;
    ui::SpeedButton* B_modificaRef;
    ui::SpeedButton* b_excluiRef;
    // The dialog of the add or change in course (it is made for each use).
    TF_Nota_entrada_Detalhe_Documento_Referenciados_Novo* F_Nota_entrada_Detalhe_Documento_Referenciados_Novo = nullptr;

    void b_addDocumentosRelacionadosClick();
    void B_modificaRefClick();
    void b_excluiRefClick();
    // Reopens the lines and sets the kind and apportionment controls by them.
    void Reabre();
    // The show's part: the kind and apportionment controls, the letter and the advances.
    void FormShow();
    // After the window's lock: the kind stays locked while lines exist.
    void HabilitaTipo();
    // Entering the tab, after the window's lock: the kind's lock and its columns.
    void AoEntrarNaAba();
    // The kind, apportionment, columns and freight letter around the list.
    AbaDocumentosRelacionados* Aba;

private:
    void AbreDialogo(bool novo);
    void ChecaReferencia();
    // Its steps by the row's kind: an entry or exit invoice (true when the
    // row carried a whole load list, which became rows of its own); a
    // reception's producer invoice; the manual apportionment's value; a
    // rancher's producer invoice with its required fields.
    bool ChecaNotaRelacionada(bool entrada, bool inserindo);
    void ChecaNotaProdutorDaRecepcao();
    void ChecaRateioManual();
    void ChecaNotaDoPecuarista();
    // The key of the entry or exit invoice the row names by number and
    // series; refuses (message, silent stop) none, several, the invoice
    // itself, or a cancelled or denied one.
    double ResolveNota(bool entrada);
    // Only the freight of a stored line was changed (typed in the grid).
    static bool SoFreteAlterado(const data::DataSet& linha);
    // The exit invoices of the row's load list, each in a row of its own.
    void InsereNotasDoRomaneio();
    // A freight invoice may not carry an exit invoice another freight document carries.
    void RecusaSaidaDeOutroFrete(double saida);
    TF_Nota_Entrada_Detalhe_Novo& form_;
};

} // namespace ne::entry_invoice
