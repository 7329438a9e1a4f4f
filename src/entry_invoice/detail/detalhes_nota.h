#pragma once
// The lists of the invoice window that hold the invoice's detail rows (tax
// lines and other taxes, purchase orders, cost distribution, freight links,
// attachments, referenced documents, equipment history, export invoices) with their small edit dialogs, and the tab
// change that loads
// them. The detail form holds one instance; each list keeps its datasets,
// its grid and buttons inside the tab the form already has.
#include <memory>

namespace ne::ui {
class TabSheet;
}

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Novo;
class TributacaoNota;
class OrdensCompraNota;
class DistribuicaoCustoNota;
class AnexosNota;
class FreteNota;
class DocumentosReferenciadosNota;
class HistoricoEquipamentoNota;
class InvoicesExportacaoNota;
class GuiaTransitoNota;

class DetalhesNota {
public:
    explicit DetalhesNota(TF_Nota_Entrada_Detalhe_Novo& form);
    ~DetalhesNota();

    std::unique_ptr<TributacaoNota> Tributacao;
    std::unique_ptr<OrdensCompraNota> Ordens;
    std::unique_ptr<DistribuicaoCustoNota> Custo;
    std::unique_ptr<AnexosNota> Anexos;
    std::unique_ptr<FreteNota> Frete;
    std::unique_ptr<DocumentosReferenciadosNota> Referencias;
    std::unique_ptr<HistoricoEquipamentoNota> Equipamentos;
    std::unique_ptr<InvoicesExportacaoNota> Invoices;
    std::unique_ptr<GuiaTransitoNota> Gta;

    // Loads what the active tab shows and generates the rows the server
    // derives from the invoice (tax lines, items, freight costs) where they
    // are missing. An invoice that is locked (closed, cancelled, refused or
    // awaiting analysis) only reloads: its tab changes write nothing.
    void PageControl1Change();

private:
    // The tab change's steps, in their order; `escreve` tells whether the
    // invoice may take the rows the server derives.
    void MostraAbaItens(ui::TabSheet* aba, double chave, bool escreve);
    void MostraAbaImpostos(double chave, bool escreve);
    void MostraAbaFinanceiro(double chave, bool escreve);
    void ReabreAbaAtiva(ui::TabSheet* aba);
    void DestravaConformeSituacao(ui::TabSheet* aba);

    TF_Nota_Entrada_Detalhe_Novo& form_;
};

// ---- shared by the lists that hang on the detail form

// Whether the invoice's state locks the window ('F', 'C', 'R', 'O').
bool NotaBloqueada(const TF_Nota_Entrada_Detalhe_Novo& form);
// The header is stored before a detail row hangs on it: put into edit when
// it is not, saved, and left in edit for the user.
void GravaCabecalho(TF_Nota_Entrada_Detalhe_Novo& form);

} // namespace ne::entry_invoice
