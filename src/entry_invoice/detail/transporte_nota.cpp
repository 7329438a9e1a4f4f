/*
 * Builds and runs the transport tab of an invoice: modality, carrier, freight cities, freight mode
 * and volumes. Each code field has a button that searches for a value and an exit handler that
 * looks the code up and fills the descriptive fields; the buttons write the code and then call the
 * same handler. MostraAba decides which panels are seen and AjustaCampos, which reads the tab's
 * visibility, comes after it to fill and enable the fields. The invoice's record, reached through
 * f_, is the shared state, and the lookups write to it only while it is being edited.
 */
#include "entry_invoice/detail/transporte_nota.h"

#include "forms/form_building.h"
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"
#include "entry_invoice/detail/regras_categoria.h"
#include "entry_invoice/detail/pesquisa_nota.h"
#include "entry_invoice/record/consulta.h"

#include "core/u_vorna_db.h"
#include "core/u_vorna_screen.h"
#include "forms/pesquisa_global.h"
#include "platform/data/query.h"
#include "platform/ui/db_controls.h"
#include "platform/ui/dialogs.h"

namespace ne::entry_invoice {

namespace {

// Beside the carrier and plate fields, then the volumes; where the window is
// narrower than that row, both go to a second row of a taller tab area.
constexpr int kLarguraTransporte = 790;
// Works out at 794.
constexpr int kEsquerdaModalidadeFrete = kLarguraTransporte + 4;
// Wide enough for the longest mode, "4 - Transporte próprio do destinatário".
constexpr int kLarguraModalidadeFrete = 280;
// 794 + 280 + 4 = 1078.
constexpr int kEsquerdaVolumes = kEsquerdaModalidadeFrete + kLarguraModalidadeFrete + 4;
// The volumes panel is 250 wide plus a margin of 4, so one row needs 1332.
constexpr int kLarguraLinha = kEsquerdaVolumes + 254;
// The names beside the codes run to the next field, or to the panel's edge:
// a carrier's or a city's name is read whole.
constexpr int kSegundaColuna = 430;
// Height of one row of panels; the second row starts 2 below it.
constexpr int kAlturaPaineis = 60;
constexpr int kAlturaAbas = 95;

// One code field with its label, search button and description. The first three members are
// references to the class's pointers, so creating the controls in the constructor's loop sets the
// members themselves.
struct Linha {
    ui::DBEdit*& campo;
    ui::SpeedButton*& botao;
    ui::DBText*& texto;
    const char* nome;
    const char* nomeBotao;
    const char* rotulo;
    const char* coluna;
    const char* colunaTexto;
    int x, y, largura;
};

} // namespace

// The form is the QObject parent and so owns this object; f_ stays valid as long as it is used.
TransporteNota::TransporteNota(TF_Nota_Entrada_Detalhe_Novo& form) : QObject(&form), f_(form)
{
    // The empty partner edits say in grey what each takes.
    f_.DBEdit1->setPlaceholderText(QStringLiteral("Código"));
    f_.DBEdtCNPJPessoa->setPlaceholderText(QStringLiteral("CNPJ"));
    QWidget* painel = f_.PnlTransporte;
    // The array lives only during the constructor, so no handler may keep a reference to its rows.
    const Linha linhas[] = {
        {DBEdit17, b_modalidade, DBTextModalidade, "DBEdit17", "b_modalidade", "Modalidade",
         "CODIGO_MODALIDADE_TRANSPORTE", "DESCRICAO_MODALIDADE_TRANSP", 150, 4, 30},
        {DBEdit13, b_transportadora, DBTextTransportadora, "DBEdit13", "b_transportadora", "Transportadora",
         "SEQUENCIAL_TRANSPORTADORA", "RAZAO_SOCIAL", kSegundaColuna, 4, 50},
        {DBEdit19, btnCidadeOrigem, DBTextCidadeOrigem, "DBEdit19", "btnCidadeOrigem", "Origem", "ORIGEM_FRETE",
         "CID_ORIG_DESC", 150, 32, 60},
        {DBEdit22, btnCidadeDestino, DBTextCidadeDestino, "DBEdit22", "btnCidadeDestino", "Destino", "DESTINO_FRETE",
         "CID_DEST_DESC", kSegundaColuna, 32, 60},
    };
    for (const Linha& l : linhas) {
        const QString nome = QString::fromLatin1(l.nome);
        auto* rotulo = new ui::Label(painel, QStringLiteral("lb") + nome, QString::fromUtf8(l.rotulo));
        rotulo->SetBounds(l.x, l.y + 3, 90, 16);
        l.campo = new ui::DBEdit(painel, nome, f_.DS_Nota, QString::fromLatin1(l.coluna));
        // For "Modalidade" (x 150, width 30) the field starts at 242, the button at 274 and the
        // description at 298.
        l.campo->SetBounds(l.x + 92, l.y, l.largura, 22);
        l.botao = new ui::SpeedButton(painel, QString::fromLatin1(l.nomeBotao), QStringLiteral("..."));
        l.botao->SetBounds(l.x + 94 + l.largura, l.y, 22, 22);
        l.texto = new ui::DBText(painel, QStringLiteral("DBText") + nome, f_.DS_Nota, QString::fromLatin1(l.colunaTexto));
        // The left column's text stops short of the second column and the right one's short of the
        // panel edge: "Modalidade" gets 298 to 426, "Transportadora" 598 to 786.
        const int fimTexto = l.x < kSegundaColuna ? kSegundaColuna - 4 : kLarguraTransporte - 4;
        l.texto->SetBounds(l.x + 118 + l.largura, l.y + 3, fimTexto - (l.x + 118 + l.largura), 16);
        // The pointer is copied for the key handler because the row it comes from is gone once the
        // constructor ends.
        ui::SpeedButton* botao = l.botao;
        l.campo->OnKeyDown = [botao](int& key, Qt::KeyboardModifiers) {
            // F3 does what the "..." button does, and nothing while that button is disabled.
            if (key == Qt::Key_F3 && botao->Enabled())
                botao->Click();
        };
    }
    DBEdit17->OnExit = [this] { DBEdit17Exit(); };
    b_modalidade->OnClick = [this] { b_modalidadeClick(); };
    DBEdit13->OnExit = [this] { DBEdit13Exit(); };
    b_transportadora->OnClick = [this] { b_transportadoraClick(); };
    // Origin and destination share their handlers; true stands for the origin.
    DBEdit19->OnExit = [this] { CidadeExit(true); };
    DBEdit22->OnExit = [this] { CidadeExit(false); };
    btnCidadeOrigem->OnClick = [this] { btnCidadeClick(true); };
    btnCidadeDestino->OnClick = [this] { btnCidadeClick(false); };

    pnModalidadeFrete = new ui::Panel(f_.tbsTransporte, QStringLiteral("pnModalidadeFrete"));
    pnModalidadeFrete->SetBounds(kEsquerdaModalidadeFrete, 0, kLarguraModalidadeFrete, 60);
    lbModalidadeFrete = new ui::Label(pnModalidadeFrete, QStringLiteral("lbModalidadeFrete"), QStringLiteral("Modalidade Frete"));
    lbModalidadeFrete->SetBounds(4, 4, kLarguraModalidadeFrete - 10, 16);
    DBLookupModalidadeFrete =
        new ui::DBLookupComboBox(pnModalidadeFrete, QStringLiteral("DBLookupModalidadeFrete"), f_.DS_Nota, QStringLiteral("TIPO_FRETE"));
    DBLookupModalidadeFrete->SetBounds(4, 22, kLarguraModalidadeFrete - 10, 22);
    // Six codes are listed for every version; the others come in when the version's first
    // character is above '3', so "4.00" lists the whole table and "3.10" just the six.
    Q_ModalidadeFrete = forms::NovaConsulta(this, QStringLiteral("Q_ModalidadeFrete"),
                                     QStringLiteral("SELECT M.CODIGO, M.CODIGO || ' - ' || M.DESCRICAO DESCRICAO "
                                                    "FROM VORNA_FIS.MODALIDADE_FRETE_NFE M "
                                                    "WHERE M.CODIGO IN ('0', '1', '2', '3', '4', '9') "
                                                    "OR SUBSTR(:VERSAO_XML_NFE, 1, 1) > '3' ORDER BY M.CODIGO"));
    // The invoice stores CODIGO in TIPO_FRETE while the user sees the joined code and description.
    DBLookupModalidadeFrete->SetListSource(forms::FonteDe(this, Q_ModalidadeFrete), QStringLiteral("CODIGO"),
                                           QStringLiteral("DESCRICAO"));
    lbModalidadeFrete->SetFocusControl(DBLookupModalidadeFrete);

    f_.PnlQuantVol->SetBounds(kEsquerdaVolumes, 0, 250, kAlturaPaineis);
    DBEditQuantidadeVolumes =
        forms::CampoRotulado(f_.PnlQuantVol, "DBEditQuantidadeVolumes", "Qtde. Volumes", f_.DS_Nota, "QUANTIDADE_VOLUMES", 4, 4, 90);
    DBEditEspecieVolumes =
        forms::CampoRotulado(f_.PnlQuantVol, "DBEditEspecieVolumes", "Espécie Volumes", f_.DS_Nota, "ESPECIE_VOLUMES", 100, 4, 140);
    // Watches the tab area's size, so the panels are placed again when the window changes width.
    f_.pnlPageControl2->installEventFilter(this);
}

// Passes the event on after arranging, so the panel still handles its own resize.
bool TransporteNota::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() == QEvent::Resize)
        ArrumaPaineis();
    return QObject::eventFilter(objeto, evento);
}

// Places the freight mode and volumes panels and fits the tab area's height to them. Run it after
// changes to the width, the tab's visibility or somenteModoFrete_, since all three decide the
// result.
void TransporteNota::ArrumaPaineis()
{
    // A hidden tab counts as one row, which gives the extra height back to the form.
    const bool umaLinha = somenteModoFrete_ || !f_.tbsTransporte->TabVisible() ||
                          f_.pnlPageControl2->Width() >= kLarguraLinha;
    // The second row starts at 62.
    const int topo = umaLinha ? 0 : kAlturaPaineis + 2;
    // Alone on the tab, the freight mode stands first.
    pnModalidadeFrete->SetBounds(umaLinha && !somenteModoFrete_ ? kEsquerdaModalidadeFrete : 0, topo,
                                 pnModalidadeFrete->Width(), kAlturaPaineis);
    // On the second row the volumes start right after the freight mode, at 284 instead of 1078.
    f_.PnlQuantVol->SetBounds(umaLinha ? kEsquerdaVolumes : pnModalidadeFrete->Width() + 4, topo,
                              f_.PnlQuantVol->Width(), kAlturaPaineis);
    // 95 for one row, 95 + 62 = 157 for two.
    const int altura = umaLinha ? kAlturaAbas : kAlturaAbas + topo;
    // Setting the height raises a new resize event, which comes back here through eventFilter. The
    // row choice depends on the width and not the height, so the second pass finds the height
    // already right and stops.
    if (f_.pnlPageControl2->Height() != altura)
        f_.pnlPageControl2->SetHeight(altura);
}

// ------------------------------------------------------------ the tab and its fields

void TransporteNota::ReabreModalidadesFrete()
{
    // Closed first so that the new version takes effect: the parameter is set, the query runs
    // again, and only then is the combo's list reloaded from it.
    Q_ModalidadeFrete->Close();
    // The parameters query may be closed or empty, or lack the column; the version is then sent as
    // an empty text.
    const data::Field* versao = f_.Q_Parametros->Active() && !f_.Q_Parametros->IsEmpty()
                                    ? f_.Q_Parametros->FindField(u"VERSAO_XML_NFE")
                                    : nullptr;
    Q_ModalidadeFrete->ParamByName(u"VERSAO_XML_NFE").SetAsString(versao ? versao->AsString() : QString());
    Q_ModalidadeFrete->Open();
    DBLookupModalidadeFrete->ReloadList();
}

// Three outcomes: abaTransporte shows the whole tab, frete alone shows just the freight mode, and
// neither hides the tab. Field access is not touched here; AjustaCampos handles it.
void TransporteNota::MostraAba(bool abaTransporte, bool frete)
{
    somenteModoFrete_ = !abaTransporte && frete;
    f_.tbsTransporte->SetTabVisible(abaTransporte || somenteModoFrete_);
    // ArrumaPaineis reads the visibility set above, so it must follow it, even when there is
    // nothing left to show.
    if (!f_.tbsTransporte->TabVisible()) {
        ArrumaPaineis();
        return;
    }
    ReabreModalidadesFrete();
    f_.PnlTransporte->SetVisible(!somenteModoFrete_);
    // The volumes are only hidden here. When the whole tab comes back, their visibility is left
    // for the caller to set.
    if (somenteModoFrete_)
        f_.PnlQuantVol->SetVisible(false);
    ArrumaPaineis();
}

// Gives the same answer to the whole tab, modality and freight mode included. A caller that wants
// those two different must set them afterwards, as AjustaCampos does.
void TransporteNota::HabilitaCampos(bool habilitados)
{
    core::HabilitaComponentes(f_.PnlTransporte, habilitados);
    core::HabilitaComponentes(f_.PnlQuantVol, habilitados);
    for (ui::Control* campo : std::initializer_list<ui::Control*>{DBEdit13, DBEdit19, DBEdit22, f_.DBEdit14, f_.DBEdit15,
                                                                  DBEditQuantidadeVolumes, DBEditEspecieVolumes})
        forms::Habilita(campo, habilitados);
    HabilitaModalidade(habilitados);
    forms::Habilita(DBLookupModalidadeFrete, habilitados);
}

void TransporteNota::HabilitaModalidade(bool habilitada)
{
    // Read-only goes along with the enabled state, and the search button too, so F3 and the button
    // cannot change a locked modality.
    forms::Habilita(DBEdit17, habilitada);
    DBEdit17->SetReadOnly(!habilitada);
    b_modalidade->SetEnabled(habilitada);
}

// Switches the panel and its label along with the combo, where HabilitaCampos reaches the combo
// alone.
void TransporteNota::HabilitaModoFrete(bool habilitado)
{
    pnModalidadeFrete->SetEnabled(habilitado);
    lbModalidadeFrete->SetEnabled(habilitado);
    forms::Habilita(DBLookupModalidadeFrete, habilitado);
}

// Applies the category's transport defaults to the invoice and then sets which fields can be typed
// in. The decision itself is DecideCamposTransporte's; this method gathers its input and carries
// out the answer.
void TransporteNota::AjustaCampos()
{
    data::Query& nota = *f_.MainTable;
    const QString modelo = nota.FieldByName(u"CODIGO_MODELO_DOCUMENTO").AsString().trimmed();
    const CategoriaNota categoria = CategoriaNota::Da(*f_.Q_Categoria);
    // True when the category or the model differs from the values kept in Estado, so the decision
    // can tell a fresh choice from a mere refresh.
    const bool mudou = nota.FieldByName(u"SEQUENCIAL_CATEGORIA_ENTRADA").AsFloat() !=
                           f_.Estado.v_sequencial_categoria_entrada_old ||
                       modelo != f_.Estado.v_codigo_modelo_documento_old;
    // The tab's visibility is part of the input, so MostraAba has to run first.
    const CamposTransporte campos =
        DecideCamposTransporte(f_.tbsTransporte->TabVisible(), modelo, f_.Editando(), categoria, mudou, f_.Situacao());
    if (!campos.aplica)
        return;
    // Written before the fields are locked or opened below.
    if (campos.escreveTipoFrete)
        nota.FieldByName(u"TIPO_FRETE").SetValue(categoria.tipoFrete);
    if (campos.escreveModalidade)
        ModalidadeDaCategoria(categoria.idModalidadeTransporte);
    // The general answer goes first and the two specific ones refine it; in the opposite order
    // HabilitaCampos would overwrite them.
    HabilitaCampos(campos.camposHabilitados);
    HabilitaModalidade(campos.modalidadeHabilitada);
    HabilitaModoFrete(campos.modoFreteHabilitado);
}

// ------------------------------------------------------------ carrier

void TransporteNota::DBEdit13Exit()
{
    // A disabled search button means the carrier is locked, so leaving the field must not rewrite
    // the name and plate.
    if (!f_.Editando() || !b_transportadora->Enabled())
        return;
    data::Query& nota = *f_.MainTable;
    const QVariant codigo = nota.FieldByName(u"SEQUENCIAL_TRANSPORTADORA").Value();
    // An empty, zero or negative code counts as no carrier: the name goes, the plate stays as
    // typed.
    if (codigo.toDouble() <= 0) {
        nota.FieldByName(u"RAZAO_SOCIAL").Clear();
        return;
    }
    // The values are used by position below, so the order of the selected columns matters.
    const std::vector<QVariant> transportadora =
        PrimeiraLinha(QStringLiteral("SELECT T.RAZAO_SOCIAL, T.PLACA_VEICULO, T.UF_PLACA, T.ID_ENTIDADE "
                                     "FROM VORNA_VEN.TRANSPORTADORA T WHERE T.SEQUENCIAL_TRANSPORTADORA = :CODIGO"),
                      {{"CODIGO", codigo}});
    // The lines below index the row, so they rely on Recusa not returning here.
    if (transportadora.empty())
        // The misspelling is the text users know.
        f_.Recusa(QStringLiteral("Tranportadora não encontrada ou não cadastrada!"), DBEdit13, 0);
    // The carrier's registered plate replaces the one on the invoice, even when the registered one
    // is empty.
    nota.FieldByName(u"PLACA_VEICULO").SetValue(transportadora[1]);
    nota.FieldByName(u"UF_PLACA").SetValue(transportadora[2]);
    nota.FieldByName(u"RAZAO_SOCIAL").SetValue(transportadora[0]);
    // Tested after the fields are filled, so an inactive carrier's name and plate are already on
    // the invoice when the message appears.
    if (core::EntidadeAtiva(transportadora[3].toDouble()) == 0)
        f_.Recusa(QStringLiteral("Atenção! Essa Transportadora encontra-se inativada no Sistema. Verificar o Cadastro "
                                 "de Entidades! "),
                  DBEdit13);
}

void TransporteNota::b_transportadoraClick()
{
    // Focus goes to the field first, so leaving it later runs its exit handler as if the code had
    // been typed.
    if (DBEdit13->CanFocus())
        DBEdit13->SetFocus();
    const QVariant codigo = PesquisaGlobal({QStringLiteral("SELECT /*PRG#4407*/ T.RAZAO_SOCIAL \"Razão Social\", "
                                                          "T.SEQUENCIAL_TRANSPORTADORA \"Código\" FROM VORNA_VEN.TRANSPORTADORA T"),
                                           QStringLiteral("WHERE T.RAZAO_SOCIAL LIKE :WordSearch")},
                                          {}, 2, true);
    if (codigo.isNull())
        return;
    // The record must be in edit mode before the write; DBEdit13Exit also does nothing outside it.
    f_.GaranteEdicao();
    f_.MainTable->FieldByName(u"SEQUENCIAL_TRANSPORTADORA").SetValue(codigo);
    // Setting the field from code does not leave the edit, so the lookup is called by hand.
    DBEdit13Exit();
}

// Proposes the carrier that belongs to the invoice's partner when the partner has changed. It
// relies on Estado still holding the previous customer and supplier, so it must run before those
// are updated.
void TransporteNota::atualizaTransportadoraCTe()
{
    data::Query& nota = *f_.MainTable;
    // Of the CT-e models only "57" goes further, and only with the tab on screen.
    if (nota.FieldByName(u"CODIGO_MODELO_DOCUMENTO").AsString().trimmed() != u"57" || !f_.tbsTransporte->TabVisible())
        return;
    const double cliente = nota.FieldByName(u"CODIGO_CLIENTE").AsFloat();
    const double fornecedor = nota.FieldByName(u"CODIGO_FORNECEDOR").AsFloat();
    // Same partner as before: the carrier may have been chosen by the user and is kept.
    if (cliente == f_.Estado.v_codigo_cliente_old && fornecedor == f_.Estado.v_codigo_fornecedor_old)
        return;
    // A filled customer code takes precedence over the supplier.
    const bool porCliente = !nota.FieldByName(u"CODIGO_CLIENTE").AsString().trimmed().isEmpty();
    const double parceiro = porCliente ? cliente : fornecedor;
    const bool novo = f_.Inserindo();
    // With no partner, a new invoice loses its carrier while an existing one keeps it.
    if (parceiro <= 0) {
        if (novo && !nota.FieldByName(u"SEQUENCIAL_TRANSPORTADORA").IsNull()) {
            nota.FieldByName(u"SEQUENCIAL_TRANSPORTADORA").Clear();
            nota.FieldByName(u"RAZAO_SOCIAL").Clear();
        }
        return;
    }
    // The carrier registered for the partner's own entity.
    const QVariant doParceiro = Escalar(
        porCliente ? QStringLiteral("SELECT MIN(T.SEQUENCIAL_TRANSPORTADORA) FROM VORNA_VEN.TRANSPORTADORA T "
                                    "JOIN VORNA_FIN.CLIENTE P ON P.ID_ENTIDADE = T.ID_ENTIDADE WHERE P.CODIGO_CLIENTE = :PARCEIRO")
                   : QStringLiteral("SELECT MIN(T.SEQUENCIAL_TRANSPORTADORA) FROM VORNA_VEN.TRANSPORTADORA T "
                                    "JOIN VORNA_MAT.FORNECEDOR P ON P.ID_ENTIDADE = T.ID_ENTIDADE "
                                    "WHERE P.CODIGO_FORNECEDOR = :PARCEIRO"),
        {{"PARCEIRO", parceiro}});
    // A reference into the record, so the changes below go straight to the invoice.
    data::Field& atual = nota.FieldByName(u"SEQUENCIAL_TRANSPORTADORA");
    // MIN over no rows yields null, so a partner without a registered carrier clears the field
    // without asking. With several carriers for one entity, the lowest code is proposed.
    if (doParceiro.isNull()) {
        atual.Clear();
    } else if (doParceiro.toDouble() != atual.AsFloat()) {
        // An invoice being changed keeps its carrier unless the user says otherwise.
        const bool troca = novo || atual.IsNull() ||
                           ui::MessageDlg(QStringLiteral("Deseja alterar a Transportadora da aba de Transporte ?"),
                                          ui::mtConfirmation, ui::mbYesNo) == ui::mrYes;
        // An existing invoice with carrier 12 whose partner's carrier is 30 asks first: Yes writes
        // 30, any other answer keeps 12.
        if (troca)
            atual.SetValue(doParceiro);
    }
    // Runs on each of these outcomes, so the name and plate match whichever carrier is now in the
    // field.
    DBEdit13Exit();
}

// ------------------------------------------------------------ modality

void TransporteNota::DBEdit17Exit()
{
    // Outside editing the record must not be written, and just tabbing through the field would do
    // so.
    if (!f_.Editando())
        return;
    data::Query& nota = *f_.MainTable;
    const QString codigo = nota.FieldByName(u"CODIGO_MODALIDADE_TRANSPORTE").AsString().trimmed();
    if (codigo.isEmpty()) {
        // The plate fields keep their visibility.
        nota.FieldByName(u"ID_MODALIDADE_TRANSPORTE").Clear();
        // Identifier, description and plate flag are reset together so that none of them describes
        // the old modality.
        nota.FieldByName(u"DESCRICAO_MODALIDADE_TRANSP").SetValue(QString());
        nota.FieldByName(u"UTILIZA_PLACA").SetValue(0);
        return;
    }
    const std::vector<QVariant> modalidade =
        PrimeiraLinha(QStringLiteral("SELECT M.ID_MODALIDADE_TRANSPORTE, M.DESCRICAO, M.UTILIZA_PLACA "
                                     "FROM VORNA_MAT.MODALIDADE_TRANSPORTE M WHERE M.CODIGO_MODALIDADE_TRANSPORTE = :CODIGO"),
                      {{"CODIGO", codigo}});
    // As with the carrier, the indexing below relies on Recusa not returning.
    if (modalidade.empty())
        f_.Recusa(QStringLiteral("Modalidade de Transporte não encontrada!"), DBEdit17, 0);
    nota.FieldByName(u"ID_MODALIDADE_TRANSPORTE").SetValue(modalidade[0]);
    nota.FieldByName(u"DESCRICAO_MODALIDADE_TRANSP").SetValue(modalidade[1]);
    nota.FieldByName(u"UTILIZA_PLACA").SetValue(modalidade[2]);
    // The plate fields show only for a UTILIZA_PLACA of exactly 1; a null converts to 0 and hides
    // them.
    f_.ExibePlacaVeiculo(modalidade[2].toInt() == 1);
}

void TransporteNota::b_modalidadeClick()
{
    if (DBEdit17->CanFocus())
        DBEdit17->SetFocus();
    const QVariant codigo = PesquisaGlobal({QStringLiteral("SELECT /*PRG#4407*/ M.CODIGO_MODALIDADE_TRANSPORTE \"Código\", "
                                                          "M.DESCRICAO \"Descrição\" FROM VORNA_MAT.MODALIDADE_TRANSPORTE M"),
                                           QStringLiteral("WHERE M.DESCRICAO LIKE :WordSearch")},
                                          {}, 1, true);
    // A search closed without a choice leaves the invoice untouched and does not put it in edit
    // mode.
    if (codigo.isNull())
        return;
    f_.GaranteEdicao();
    f_.MainTable->FieldByName(u"CODIGO_MODALIDADE_TRANSPORTE").SetValue(codigo);
    // The search yields the code; the identifier stored with the invoice comes from this lookup.
    DBEdit17Exit();
}

// Turns the category's modality identifier into its code and lets DBEdit17Exit fill in the rest,
// so a proposed modality ends up with the same fields as a typed one. The record must already be
// in edit mode, because nothing here puts it there.
void TransporteNota::ModalidadeDaCategoria(const QVariant& idModalidade)
{
    // Null and 0 both mean that the category proposes nothing, and the current modality stays.
    if (idModalidade.isNull() || idModalidade.toDouble() == 0)
        return;
    const QVariant codigo = Escalar(QStringLiteral("SELECT M.CODIGO_MODALIDADE_TRANSPORTE FROM VORNA_MAT.MODALIDADE_TRANSPORTE M "
                                                   "WHERE M.ID_MODALIDADE_TRANSPORTE = :ID"),
                                    {{"ID", idModalidade}});
    // An identifier missing from the table also leaves the invoice as it was.
    if (codigo.isNull())
        return;
    f_.MainTable->FieldByName(u"CODIGO_MODALIDADE_TRANSPORTE").SetValue(codigo);
    DBEdit17Exit();
}

// ------------------------------------------------------------ cities

void TransporteNota::btnCidadeClick(bool origem)
{
    // The flag picks the edit here and the matching field below; both must point to the same end
    // of the trip.
    ui::DBEdit* campo = origem ? DBEdit19 : DBEdit22;
    if (campo->CanFocus())
        campo->SetFocus();
    const QVariant cidade = forms::F_PesquisaGlobal5->Open(
        QStringLiteral("SELECT C.CODIGO_CIDADE \"Código\", C.NOME \"Cidade\", C.UF \"UF\" FROM VORNA_FIN.CIDADE C"), 1, 2, 1,
        forms::pgWordSearch);
    if (cidade.isNull())
        return;
    // Without edit mode the write would not be possible and CidadeExit would return before filling
    // the name.
    f_.GaranteEdicao();
    f_.MainTable->FieldByName(origem ? u"ORIGEM_FRETE" : u"DESTINO_FRETE").SetValue(cidade);
    CidadeExit(origem);
}

// Fills the city's name from its code. Unlike the carrier and the modality, a code that is not
// found is not refused; whatever the lookup gives replaces the old name, so a previous city's name
// does not linger.
void TransporteNota::CidadeExit(bool origem)
{
    if (!f_.Editando())
        return;
    data::Query& nota = *f_.MainTable;
    nota.FieldByName(origem ? u"CID_ORIG_DESC" : u"CID_DEST_DESC")
        .SetValue(Escalar(QStringLiteral("SELECT C.NOME FROM VORNA_FIN.CIDADE C WHERE C.CODIGO_CIDADE = :CIDADE"),
                          {{"CIDADE", nota.FieldByName(origem ? u"ORIGEM_FRETE" : u"DESTINO_FRETE").Value()}}));
}

} // namespace ne::entry_invoice
