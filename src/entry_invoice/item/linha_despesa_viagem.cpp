/*
 * Supplies the shared parts of a window that enters a travel expense line: its controls, the SQL
 * of its searches, and the checks run on the trip, the asset and the cost object.
 * MontaCamposDespesaViagem returns the control pointers that the check functions then take to move
 * the focus and set captions. The functions hold no state of their own; the line's dataset is
 * passed in, and codes are read from it, so a chosen value must be written to the row before its
 * check runs. A failed check warns, puts the focus back on the field and calls Abort().
 */
#include "entry_invoice/item/linha_despesa_viagem.h"

#include "entry_invoice/record/consulta.h"
#include "platform/data/dataset.h"
#include "platform/data/field.h"
#include "platform/ui/db_controls.h"
#include "platform/util/abort.h"

namespace ne::entry_invoice {

CamposDespesaViagem MontaCamposDespesaViagem(QWidget* janela, data::DataSource* fonte, const QString& campoValor)
{
    CamposDespesaViagem c;
    const auto rotulo = [janela](const QString& texto, int x, int y, int w = 110) {
        auto* l = new ui::Label(janela, {}, texto);
        l->SetBounds(x, y, w, 16);
        return l;
    };
    // Builds one row of code edit, search button and description at height y, setting the caller's
    // three pointers through the reference parameters. The label is returned because the cost
    // object's one is kept in the result; the other callers drop it.
    const auto codigo = [janela, fonte, &rotulo](const QString& titulo, const char* edit, const char* campo,
                                                 const char* botao, const char* texto, const char* campoTexto, int y,
                                                 ui::DBEdit*& e, ui::SpeedButton*& b, ui::DBText*& t) {
        ui::Label* l = rotulo(titulo, 8, y + 3);
        e = new ui::DBEdit(janela, QString::fromLatin1(edit), fonte, QString::fromLatin1(campo));
        e->SetBounds(120, y, 90, 22);
        b = new ui::SpeedButton(janela, QString::fromLatin1(botao), QStringLiteral("..."));
        b->SetBounds(212, y, 24, 22);
        // Clicking the button leaves the focus in the edit, so the click alone does not count as
        // leaving it.
        b->setFocusPolicy(Qt::NoFocus);
        t = new ui::DBText(janela, QString::fromLatin1(texto), fonte, QString::fromLatin1(campoTexto));
        t->SetBounds(242, y + 3, 360, 18);
        return l;
    };
    rotulo(QStringLiteral("Valor"), 300, 48, 60);
    c.valor = new ui::DBEdit(janela, QStringLiteral("DBEdit3"), fonte, campoValor);
    c.valor->SetBounds(300, 64, 110, 22);
    // The trip row is built by hand because the text at its right is a plain label, filled by
    // VerificaViagemDespesa with the trip's dates, and not a description field of the row.
    rotulo(QStringLiteral("Viagem"), 8, 97);
    c.viagem = new ui::DBEdit(janela, QStringLiteral("dbeIdViagem"), fonte, QStringLiteral("ID_VIAGEM"));
    c.viagem->SetBounds(120, 94, 90, 22);
    c.buscaViagem = new ui::SpeedButton(janela, QStringLiteral("btnViagem"), QStringLiteral("..."));
    c.buscaViagem->SetBounds(212, 94, 24, 22);
    c.datasViagem = new ui::Label(janela, QStringLiteral("lblViagem"));
    c.datasViagem->SetBounds(242, 97, 360, 16);
    codigo(QStringLiteral("Bem"), "DBEdit4", "CODIGO_BEM", "b_equipamento", "DBText5", "DESCRICAO_BEM", 124, c.bem,
           c.buscaBem, c.descricaoBem);
    codigo(QStringLiteral("Conta Contábil"), "DBEdit2", "CODIGO_EMPENHO", "b_empenho", "DBText2", "DESCRICAO_EMPENHO",
           154, c.empenho, c.buscaEmpenho, c.descricaoEmpenho);
    c.rotuloObjetoCusto = codigo(QStringLiteral("Objeto Custo"), "DBEdit1", "CODIGO_OBJETO_CUSTO", "b_objeto_custo",
                                 "DBText1", "DESCRICAO_OBJETO_CUSTO", 184, c.objetoCusto, c.buscaObjetoCusto,
                                 c.descricaoObjetoCusto);
    rotulo(QStringLiteral("Quantidade"), 8, 217);
    c.quantidade = new ui::DBEdit(janela, QStringLiteral("dbeQuantidade"), fonte, QStringLiteral("QUANTIDADE_OS_MANUTENCAO"));
    c.quantidade->SetBounds(120, 214, 90, 22);
    auto* grupo = new ui::GroupBox(janela, QStringLiteral("GroupBox2"), QStringLiteral(" Despesa de Viagem "));
    grupo->SetBounds(4, 246, 610, 50);
    c.descontaAdiantamento = new ui::DBCheckBox(grupo, QStringLiteral("DBCheckBox1"), QStringLiteral("Descontar Adiantamento"),
                                                fonte, QStringLiteral("VIAGEM_DESCONTAR_ADIANTAMENTO"));
    c.descontaAdiantamento->SetBounds(8, 20, 200, 20);
    c.descontaComissao = new ui::DBCheckBox(grupo, QStringLiteral("DBCheckBox2"),
                                            QStringLiteral("Deduzir da Comissão do Motorista"), fonte,
                                            QStringLiteral("VIAGEM_DESCONTAR_COMISSAO"));
    c.descontaComissao->SetBounds(220, 20, 260, 20);
    return c;
}

void BuscaComF3(std::initializer_list<std::pair<ui::DBEdit*, ui::SpeedButton*>> pares)
{
    // The button pointer is copied into each handler by an init-capture, because the loop's pair
    // is gone by the time a key is pressed. A handler already set on the edit is replaced.
    for (auto [edit, botao] : pares)
        edit->OnKeyDown = [botao = botao](int& key, Qt::KeyboardModifiers) {
            if (key == Qt::Key_F3 && botao->Enabled())
                botao->FireClick();
        };
}

void FocaSePuder(ui::Control* controle)
{
    if (controle->CanFocus())
        controle->SetFocus();
}

// Lists the trips in situation 'P', the only one VerificaViagemDespesa accepts, highest id first.
// The driver shown is the one with the lowest CTE_VIAGEM_MOTORISTA id, which keeps a trip with
// several drivers on one row; the left joins keep trips without an issuer or a vehicle.
QString SqlViagensAbertas()
{
    return QStringLiteral(
        "SELECT /*PRG #9143*/ V.ID_CTE_VIAGEM \"Código\", V.DATA_EMISSAO \"Data Emissão\", "
        "V.DATA_ENTREGA \"Data Entrega\", EM.NOME \"Emitente\", E.NUMERO_PLACA \"Veículo\", "
        "(SELECT F.NOME FROM VORNA_FIS.CTE_VIAGEM_MOTORISTA M JOIN VORNA_RH.FUNCIONARIO F "
        "ON F.CODIGO_FUNCIONARIO = M.CODIGO_FUNCIONARIO WHERE M.ID_CTE_VIAGEM = V.ID_CTE_VIAGEM "
        "AND M.ID_CTE_VIAGEM_MOTORISTA = (SELECT MIN(M2.ID_CTE_VIAGEM_MOTORISTA) FROM "
        "VORNA_FIS.CTE_VIAGEM_MOTORISTA M2 WHERE M2.ID_CTE_VIAGEM = V.ID_CTE_VIAGEM)) \"Motorista\", "
        "V.SUBCONTRATADO \"Subcontratado\", (SELECT COUNT(*) FROM VORNA_FIS.CTE C "
        "WHERE C.ID_CTE_VIAGEM = V.ID_CTE_VIAGEM) \"Qtde CT-e\" FROM VORNA_FIS.CTE_VIAGEM V "
        "LEFT JOIN VORNA_VEN.ENTIDADE EM ON EM.ID_ENTIDADE = V.ID_ENTIDADE_EMITENTE "
        "LEFT JOIN VORNA_FRO.EQUIPAMENTO E ON E.CODIGO_EQUIPAMENTO = V.CODIGO_VEICULO "
        "WHERE V.SITUACAO = 'P' ORDER BY V.ID_CTE_VIAGEM DESC");
}

// Needs :VIAGEM bound to the trip's id. The IN over the four vehicle columns gives one row per
// vehicle: an empty column matches nothing, and a vehicle entered in two of them still appears
// once.
QString SqlVeiculosDaViagem()
{
    return QStringLiteral(
        "SELECT /*PRG#9134*/ E.CODIGO_EQUIPAMENTO \"Código\", B.DESCRICAO \"Descricao\", E.NUMERO_PLACA \"Placa\" "
        "FROM VORNA_FRO.EQUIPAMENTO E JOIN VORNA_FIS.BEM B ON B.CODIGO_BEM = E.CODIGO_EQUIPAMENTO "
        "JOIN VORNA_FIS.CTE_VIAGEM V ON E.CODIGO_EQUIPAMENTO IN (V.CODIGO_VEICULO, V.CODIGO_VEICULO2, "
        "V.CODIGO_VEICULO3, V.CODIGO_VEICULO4) WHERE V.ID_CTE_VIAGEM = :VIAGEM ORDER BY B.DESCRICAO");
}

QString SqlObjetosCustoAtivos()
{
    return QStringLiteral("SELECT O.CODIGO_OBJETO_CUSTO \"Código\", O.DESCRICAO \"Descrição\" FROM "
                          "VORNA_GER.OBJETO_CUSTO O WHERE O.ATIVO = 1 ORDER BY O.DESCRICAO");
}

// Starts at FROM, so the caller puts its own SELECT list before it and can add further AND
// conditions after it. The account must belong to :EMPRESA or to a company that has :EMPRESA as
// its branch, and NOT EXISTS keeps only accounts without children in the same company. With
// grupoDespesa the group is joined and its type restricted; the two pieces go together, as the
// condition uses the alias G.
QString SqlCompromissoDaEmpresa(bool frota, bool grupoDespesa)
{
    return QStringLiteral("FROM VORNA_GER.EMPENHO E ") +
           (grupoDespesa ? QStringLiteral("JOIN VORNA_GER.GRUPO_EMPENHO G ON G.CODIGO_GRUPO_EMPENHO = E.CODIGO_GRUPO_EMPENHO ")
                         : QString()) +
           QStringLiteral("JOIN VORNA_FIS.CONTA_CONTABIL C ON C.CONTA = E.CODIGO_EMPENHO "
                          "WHERE E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1 ") +
           (grupoDespesa ? QStringLiteral("AND G.TIPO IN ('D', 'I') ") : QString()) +
           QStringLiteral("AND (C.CODIGO_EMPRESA = :EMPRESA OR C.CODIGO_EMPRESA IN (SELECT F.CODIGO_EMPRESA "
                          "FROM VORNA_FIS.FILIAL F WHERE F.CODIGO_EMPRESA_FILIAL = :EMPRESA)) "
                          "AND NOT EXISTS (SELECT 1 FROM VORNA_FIS.CONTA_CONTABIL X WHERE X.CONTA_PAI = C.CONTA "
                          "AND X.CODIGO_EMPRESA = C.CODIGO_EMPRESA)") +
           (frota ? QStringLiteral(" AND C.CUSTO_FROTA IS NOT NULL") : QString());
}

void VerificaViagemDespesa(data::DataSet& linha, const CamposDespesaViagem& campos, const QString& codigo,
                           const std::vector<ui::Control*>& dependentes, const AvisoDespesa& aviso)
{
    // A trip field that cannot take the focus is not checked, and the dates already shown stay.
    if (!campos.viagem->CanFocus())
        return;
    campos.datasViagem->SetCaption(QString());
    if (codigo.isEmpty())
        return;
    const auto habilita = [&dependentes](bool habilitados) {
        for (ui::Control* c : dependentes)
            c->SetEnabled(habilitados);
    };
    // A trip in situation 'C' is filtered out here and so reported like one that does not exist.
    // The id comes from the row; the codigo parameter serves only the empty test and the message.
    const std::vector<QVariant> viagem =
        PrimeiraLinha(QStringLiteral("SELECT SITUACAO, DATA_EMISSAO, DATA_ENTREGA FROM VORNA_FIS.CTE_VIAGEM "
                                     "WHERE ID_CTE_VIAGEM = :VIAGEM AND SITUACAO <> 'C'"),
                      {{"VIAGEM", linha.FieldByName(u"ID_VIAGEM").Value()}});
    if (viagem.empty()) {
        aviso(QStringLiteral("Viagem inválida ou não cadastrada."));
        habilita(false);
        FocaSePuder(campos.viagem);
        // The code below relies on Abort() not returning, since viagem[0] does not exist for an
        // empty result.
        Abort();
    }
    if (viagem[0].toString() != u"P") {
        aviso(QStringLiteral("Atenção! Viagem ") + codigo + QStringLiteral(" está fechada,  por favor verifique!"));
        linha.FieldByName(u"ID_VIAGEM").Clear();
        FocaSePuder(campos.viagem);
        Abort();
    }
    // A trip without a delivery date shows nothing after "Entrega: ", because an invalid QDateTime
    // formats to an empty string.
    campos.datasViagem->SetCaption(
        QStringLiteral("Emissão: ") + viagem[1].toDateTime().toString(QStringLiteral("dd/MM/yyyy")) +
        QStringLiteral(" - Entrega: ") + viagem[2].toDateTime().toString(QStringLiteral("dd/MM/yyyy")));
    // Enabling comes before the focus: if the asset edit is among the dependents, it cannot take
    // the focus while still disabled.
    habilita(true);
    FocaSePuder(campos.bem);
}

void ViagemEscolhida(data::DataSet& linha, const QVariant& viagem, bool editando,
                     const std::function<void()>& verificaViagem)
{
    if (viagem.isNull() || !editando)
        return;
    // The check reads ID_VIAGEM from the row, so the chosen trip has to be stored first.
    linha.FieldByName(u"ID_VIAGEM").SetValue(viagem);
    verificaViagem();
}

void VeiculoEscolhido(data::DataSet& linha, const CamposDespesaViagem& campos, const QVariant& bem, bool editando,
                      const std::function<void()>& verificaBem)
{
    FocaSePuder(campos.bem);
    if (!bem.isNull() && editando)
        linha.FieldByName(u"CODIGO_BEM").SetValue(bem);
    // Unlike the trip's check, this one runs even when the search was cancelled or the line is not
    // being edited, on whatever asset the row holds.
    verificaBem();
}

// If several assets share the code, the one with the lowest ID_BEM comes first. The columns are
// found by position: id, description, code.
std::vector<QVariant> BemDespesa(const QVariant& codigo)
{
    return PrimeiraLinha(QStringLiteral("SELECT ID_BEM, DESCRICAO, CODIGO_BEM FROM VORNA_FIS.BEM "
                                        "WHERE CODIGO_BEM = :CODIGO ORDER BY ID_BEM"),
                         {{"CODIGO", codigo}});
}

// The asset code serves as the equipment code, the same pairing that SqlVeiculosDaViagem joins on.
QVariant ObjetoCustoDoEquipamento(const QVariant& codigoBem)
{
    return Escalar(QStringLiteral("SELECT CODIGO_OBJETO_CUSTO FROM VORNA_FRO.EQUIPAMENTO "
                                  "WHERE CODIGO_EQUIPAMENTO = :CODIGO"),
                   {{"CODIGO", codigoBem}});
}

// NVL turns an unset parameter into 0, and a null result converts to 0 as well, so only a stored 1
// switches the deduction on.
bool DeducaoComissaoAtiva(const QVariant& empresa)
{
    return Escalar(QStringLiteral("SELECT NVL(ATIVAR_DEDUCAO_COMISSAO, 0) FROM VORNA_VEN.PARAMETROS "
                                  "WHERE CODIGO_EMPRESA = :EMPRESA"),
                   {{"EMPRESA", empresa}})
               .toInt() == 1;
}

// The query selects the constant 1, so a null result can only mean that the account is not listed
// for the company.
bool ContaDeduzComissao(const QVariant& empresa, const QVariant& conta)
{
    return !Escalar(QStringLiteral("SELECT 1 FROM VORNA_VEN.CONTAS_DEDUCAO_AUTOMATICA_COM WHERE CODIGO_EMPRESA = "
                                   ":EMPRESA AND CODIGO_CONTA_CONTABIL = :CONTA"),
                    {{"EMPRESA", empresa}, {"CONTA", conta}})
                .isNull();
}

void VerificaObjetoCustoDespesa(data::DataSet& linha, const CamposDespesaViagem& campos, const AvisoDespesa& aviso)
{
    // The cost object is optional at this point: without a code the check passes and the focus
    // goes on to the quantity.
    if (linha.FieldByName(u"CODIGO_OBJETO_CUSTO").IsNull()) {
        FocaSePuder(campos.quantidade);
        return;
    }
    const QVariant descricao =
        Escalar(QStringLiteral("SELECT DESCRICAO FROM VORNA_GER.OBJETO_CUSTO WHERE CODIGO_OBJETO_CUSTO = :OBJETO"),
                {{"OBJETO", linha.FieldByName(u"CODIGO_OBJETO_CUSTO").Value()}});
    // A description made only of blanks is refused just like a code that is not found.
    if (descricao.toString().trimmed().isEmpty()) {
        aviso(QStringLiteral("Objeto de Custo inválido ou não cadastrado."));
        FocaSePuder(campos.objetoCusto);
        Abort();
    }
    linha.FieldByName(u"DESCRICAO_OBJETO_CUSTO").SetValue(descricao);
    FocaSePuder(campos.quantidade);
}

} // namespace ne::entry_invoice
