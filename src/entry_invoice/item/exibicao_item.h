#pragma once
// What the item form shows and lets the user change, derived again on every
// show from the invoice (state, import, origin), its category, the
// configuration and the item: the rules as plain data, and the part of the
// show that applies them to the form's controls.
#include <QString>
#include <QStringList>

#include <vector>

namespace ne::ui {
class DBCheckBox;
class DBMemo;
class Label;
}

namespace ne::entry_invoice {

class TF_Nota_Entrada_Detalhe_Item_Novo;

// What the show reads.
struct SituacaoExibicaoItem {
    QString situacaoNota;        // the invoice's state
    bool notaImportada = false;  // created from an XML document
    QString origemNota;          // 'R': the batches keep their products and quantities
    int transferencia = 0;
    int paisEmpresa = 0;
    bool itemNovo = false;
    // Configuration: materials are bought in a grid, one material per item
    // from the start.
    int compraGrade = 0;
    bool distribuicaoVazia = true;
    bool campoMaterialSomenteLeitura = false;
    // Category
    int solicitarBoletimOcorrencia = 0;
    int utilizaQuantidadeCaixa = 0;
    // The detail form: stock moves (1); the stock quantity is typed by hand
    // (1), unless a return bulletin of the invoice holds an order item
    // shipped loose.
    int estoque = 0;
    int informarQtdeAuxMovEstoque = 0;
    bool possuiItemPedidoSolto = false;
    // Item
    QString utilizaLoteValidade;
    QString tipoMaterial;  // 'S' service
};

// Where the focus goes when the form opens.
enum class FocoInicialItem { Material, Almoxarifado, QuantidadeCompra, QuantidadeCaixa, Unidade, AbaLote };

// What the show applies.
struct PlanoExibicaoItem {
    // Locked states: closed, cancelled, awaiting analysis, refused.
    bool notaTravada = false;
    // Material and values panels read-only, except unit, box quantity and IPI value.
    bool codigoEValoresSomenteLeitura = false;
    bool fcpStHabilitado = false;
    bool fcpStAlterado = false;  // false: the FCP-ST edits stay as they are
    // Closed or awaiting analysis: nothing can be saved and the lower panels are read-only.
    bool somenteConsulta = false;
    bool layoutIva = false;  // a company of country 5860
    bool caixasPautaVisiveis = false;
    bool abaLoteVisivel = false;
    bool lotesSoValidade = false;  // origin 'R'
    bool quantidadeCaixaVisivel = false;
    bool quantidadeEstoqueDigitada = false;
    bool detalhesHabilitado = true;
    bool materialHabilitado = false;
    bool pesquisaMaterialHabilitada = false;
    FocoInicialItem foco = FocoInicialItem::Material;
};

PlanoExibicaoItem PlanejaExibicaoItem(const SituacaoExibicaoItem& s);

// The asset tab of a category that controls fixed assets, by its operation:
// 'A' acquisition and 'T' transfer create the item's assets, 'R' points to
// an asset that exists.
struct SituacaoPatrimonioItem {
    int controlePatrimonial = 0;
    QString operacao;  // the first letter of the category's operation
    bool codigoBemInicialVazio = true;
    double quantidadeCompra = 0;
    int calcularDepreciacao = 0;          // of the asset's category; 1 while it has none
    bool categoriaComTaxa = false;        // the asset's category fixes the depreciation rate
};

struct LayoutPatrimonioItem {
    bool abaVisivel = false;
    bool codigoInicialVisivel = false, codigoInicialHabilitado = false;
    bool descricaoEditavel = false;
    bool depreciacaoVisivel = false, depreciacaoEditavel = false;
    bool depreciacaoAcumuladaVisivel = false;
    bool agregadoVisivel = false;
    bool localizacaoPorObjetoVisivel = false;  // where the new assets stand, by cost object
    bool ciapVisivel = false;
};

LayoutPatrimonioItem PlanejaPatrimonioItem(const SituacaoPatrimonioItem& s);

// The show's rules applied to the form; the form calls it at the start of
// its show (locks, layout by country) and at its end (everything that
// depends on the category, the configuration and the item).
class ExibicaoItem {
public:
    explicit ExibicaoItem(TF_Nota_Entrada_Detalhe_Item_Novo& form);

    ui::DBCheckBox* ckbBaseICMSPauta;
    ui::DBCheckBox* ckbBaseICMSSTPauta;
    ui::DBMemo* DBMemo1;
    ui::Label* Label23;  // caption of the box quantity

    void Inicia();
    void Conclui();
    // The item's tax codes left as if typed, once the show has set the
    // release boxes: the fields they enable and the values they recompute.
    void SaiDosCodigos();
    // Height by the lower tabs shown, and the window kept on the screen.
    void AjustaForm();
    // The window moved: kept on the screen, without the bottom margin.
    void MantemNaTela(int margemInferior);
    const PlanoExibicaoItem& Plano() const { return plano_; }

private:
    TF_Nota_Entrada_Detalhe_Item_Novo& form_;
    PlanoExibicaoItem plano_;
    SituacaoExibicaoItem Le() const;
    // The values the exits compare against, as the item has them now.
    void GuardaValoresIniciais();
    void AplicaTravas();
    void AplicaLayoutPais();
    void AplicaQuantidadeEstoque();
    void AplicaMaterialEFoco();
    void AplicaLotes();
    void AplicaPatrimonio();
    // Only the validity date of the batches may change.
    void BloqueiaGradeLote(bool bloqueia);
    QStringList modificacaoLoteCompleta_;
    std::vector<bool> colunasLoteSomenteLeitura_;
};

} // namespace ne::entry_invoice
