// The payable window's document fields: what leaving each identifying field
// checks and fills, the due and discount dates, and the discount terms that
// exclude each other.
#include "payables/titulo_pagar_detalhe.h"

#include "payables/consulta_pagar.h"
#include "payables/regras_titulo_pagar.h"
#include "payables/titulo_pagar.h"

#include "core/u_vorna_db.h"
#include "forms/form_building.h"
#include "forms/pesquisa_global.h"
#include "platform/data/query.h"
#include "platform/ui/component.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"

namespace ne::payables {
namespace {

const QString kDataDescontoMaior = QStringLiteral(
    "ATENÇÃO: A Data Limite para o Desconto não pode ser maior que a Data de Vencimento do Título!");

void FocaSePuder(QWidget* campo)
{
    if (campo && ui::CanFocus(campo))
        ui::FocusControl(campo);
}

QDate Dia(data::Query& t, const char16_t* coluna)
{
    return t.FieldByName(coluna).AsDateTime().date();
}

double Numero(data::Query& t, const char16_t* coluna)
{
    return t.FieldByName(coluna).AsFloat();
}

QString NomeEmpresa(const QVariant& empresa)
{
    return Escalar(QStringLiteral("SELECT RAZAO_SOCIAL FROM VORNA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :E"), {{"E", empresa}})
        .toString();
}

// The payable is being edited and its `coluna` holds something.
bool Preenchido(bool editando, data::Query& t, const char16_t* coluna)
{
    return editando && !t.FieldByName(coluna).AsString().trimmed().isEmpty();
}

} // namespace

void TF_Titulo_Pagar_Detalhe::VerificaEmpresaPermitida(QWidget* campo, const QVariant& empresa)
{
    if (!Escalar(QStringLiteral("SELECT 1 FROM VORNA.EMPRESAS_PERMITIDAS WHERE CODIGO_EMPRESA = :E"), {{"E", empresa}})
             .isNull())
        return;
    FocaSePuder(campo);
    throw ERecusaTitulo(QStringLiteral("Empresa não permitida!"));
}

void TF_Titulo_Pagar_Detalhe::LigaCamposDocumento()
{
    LigaEmpresas();
    LigaFornecedor();
    LigaBancoENumero();
    LigaDatas();
    LigaDescontos();
    LigaPesquisas();
    LigaContrato();
    LigaEscolhas();
    LigaOrdemVenda();
    LigaTaxaBoleto();
}

// The payable's company and the collecting company: allowed ones only, named.
void TF_Titulo_Pagar_Detalhe::LigaEmpresas()
{
    DBEdit20->OnExit = [this, &t = *Titulo.Q_TituloPagar] {
        if (!Preenchido(Editando(), t, u"CODIGO_EMPRESA"))
            return;
        VerificaEmpresaPermitida(DBEdit20, t.FieldByName(u"CODIGO_EMPRESA").Value());
        SugereLocalCobranca();
        t.FieldByName(u"RAZAO_SOCIAL_EMPRESA").SetValue(NomeEmpresa(t.FieldByName(u"CODIGO_EMPRESA").Value()));
    };
    DBEdit13->OnExit = [this, &t = *Titulo.Q_TituloPagar] {
        if (!Preenchido(Editando(), t, u"CODIGO_EMPRESA_LOCAL"))
            return;
        VerificaEmpresaPermitida(DBEdit13, t.FieldByName(u"CODIGO_EMPRESA_LOCAL").Value());
        t.FieldByName(u"RAZAO_SOCIAL_LOCAL").SetValue(NomeEmpresa(t.FieldByName(u"CODIGO_EMPRESA_LOCAL").Value()));
    };
}

void TF_Titulo_Pagar_Detalhe::LigaFornecedor()
{
    // Only an active supplier is named; one whose entity was inactivated or
    // that purchasing blocked is refused.
    DBEdit2->OnExit = [this, &t = *Titulo.Q_TituloPagar] {
        if (!Preenchido(Editando(), t, u"CODIGO_FORNECEDOR"))
            return;
        const std::vector<QVariant> f = PrimeiraLinha(
            QStringLiteral("SELECT F.RAZAO_SOCIAL, F.CGC, VORNA_MAT.SITUACAO_FORNECEDOR(F.CODIGO_FORNECEDOR), "
                           "F.TIPO_PESSOA, F.ID_ENTIDADE FROM VORNA_MAT.FORNECEDOR F "
                           "WHERE F.CODIGO_FORNECEDOR = :F AND F.SITUACAO = 'A'"),
            {{"F", t.FieldByName(u"CODIGO_FORNECEDOR").Value()}});
        if (f.empty()) {
            t.FieldByName(u"RAZAO_SOCIAL_FORNECEDOR").Clear();
            return;
        }
        t.FieldByName(u"RAZAO_SOCIAL_FORNECEDOR").SetValue(f[0]);
        t.FieldByName(u"CGC_FORNECEDOR").SetValue(f[1]);
        if (data::Field* tipo = t.FindField(u"TIPO_PESSOA_FORNECEDOR"))
            tipo->SetValue(f[3]);
        if (!f[4].isNull() && core::EntidadeAtiva(f[4].toDouble()) == 0) {
            ui::MessageDlg(QStringLiteral("Atenção! Esse Fornecedor encontra-se inativado no Sistema. Verificar o "
                                          "Cadastro de Entidades! "),
                           ui::mtError, ui::mbOK);
            Abort();
        }
        if (f[2].toString() == u"B") {
            ui::MessageDlgCaption(QStringLiteral("Fornecedor bloqueado"),
                                  QStringLiteral("Não é possível realizar esta operação com um fornecedor bloqueado"),
                                  ui::mtWarning, ui::mbOK);
            FocaSePuder(DBEdit2);
            Abort();
        }
    };
}

// The bank's name, and the payable's number as the house keeps it.
void TF_Titulo_Pagar_Detalhe::LigaBancoENumero()
{
    DBEdit10->OnExit = [this, &t = *Titulo.Q_TituloPagar] {
        if (!Preenchido(Editando(), t, u"CODIGO_BANCO"))
            return;
        if (data::Field* nome = t.FindField(u"NOME_BANCO"))
            nome->SetValue(Escalar(QStringLiteral("SELECT NOME FROM VORNA_FIN.BANCO WHERE CODIGO_BANCO = :B"),
                                   {{"B", t.FieldByName(u"CODIGO_BANCO").Value()}}));
    };
    DBEdit1->OnExit = [this, &t = *Titulo.Q_TituloPagar] {
        if (!Preenchido(Editando(), t, u"NUMERO_TITULO"))
            return;
        const QString numero = t.FieldByName(u"NUMERO_TITULO").AsString();
        const QString limpo = NumeroTituloLimpo(numero);
        if (limpo != numero)
            t.FieldByName(u"NUMERO_TITULO").SetValue(limpo);
    };
}

void TF_Titulo_Pagar_Detalhe::LigaDatas()
{
    // Dates: the first due date proposes the due date; the due date is
    // required and no discount may run past it.
    DBDateEdit2->OnExit = [this, &t = *Titulo.Q_TituloPagar] {
        if (Editando() && t.FieldByName(u"DATA_VENCIMENTO").IsNull() && ui::CanFocus(DBDateEdit3) &&
            !t.FieldByName(u"DATA_VENCIMENTO_ORIGINAL").IsNull())
            t.FieldByName(u"DATA_VENCIMENTO").SetValue(t.FieldByName(u"DATA_VENCIMENTO_ORIGINAL").Value());
        Calcula_Valor_Liquido();
    };
    DBDateEdit3->OnExit = [this, &t = *Titulo.Q_TituloPagar] {
        if (!Editando())
            return;
        if (t.FieldByName(u"DATA_VENCIMENTO").IsNull()) {
            ui::MessageDlg(QStringLiteral("Atenção! Informe a data de vencimento! "), ui::mtInformation, ui::mbOK);
            FocaSePuder(DBDateEdit3);
            Abort();
        }
        if (!t.FieldByName(u"DATA_DESCONTO").IsNull() && Dia(t, u"DATA_VENCIMENTO") < Dia(t, u"DATA_DESCONTO")) {
            ui::MessageDlg(kDataDescontoMaior, ui::mtInformation, ui::mbOK);
            t.FieldByName(u"DATA_DESCONTO").Clear();
            FocaSePuder(DBDateEdit4);
        }
        Calcula_Valor_Liquido();
    };
    const auto dataDesconto = [this, &t = *Titulo.Q_TituloPagar] {
        if (Editando() && !t.FieldByName(u"DATA_DESCONTO").IsNull() && !t.FieldByName(u"DATA_VENCIMENTO").IsNull() &&
            Dia(t, u"DATA_VENCIMENTO") < Dia(t, u"DATA_DESCONTO")) {
            ui::MessageDlg(kDataDescontoMaior, ui::mtInformation, ui::mbOK);
            t.FieldByName(u"DATA_DESCONTO").Clear();
            FocaSePuder(DBDateEdit4);
        }
        Calcula_Valor_Liquido();
    };
    DBDateEdit4->OnExit = dataDesconto;
    DBEdit8->OnExit = dataDesconto;
}

void TF_Titulo_Pagar_Detalhe::LigaDescontos()
{
    // A daily discount and a discount up to a date exclude each other: the
    // last one typed wins.
    DBEdit16->OnExit = [this, &t = *Titulo.Q_TituloPagar] {
        if (Editando() && Numero(t, u"DESCONTO_DIARIO") > 0 && Numero(t, u"DESCONTO") > 0) {
            t.FieldByName(u"DESCONTO").SetValue(0.0);
            t.FieldByName(u"DATA_DESCONTO").Clear();
        }
        Calcula_Valor_Liquido();
    };
    const auto desconto = [this, &t = *Titulo.Q_TituloPagar](bool doValor) {
        if (Editando()) {
            const bool comDesconto = Numero(t, u"DESCONTO") != 0;
            DBDateEdit4->SetEnabled(comDesconto);
            if (doValor) {
                DBComboBox1->SetEnabled(comDesconto);
                DBComboBox1->SetColor(comDesconto ? QColor(Qt::white) : ui::ColorFromName(QStringLiteral("clMenu")));
            }
            if (comDesconto) {
                if (Numero(t, u"DESCONTO_DIARIO") != 0)
                    t.FieldByName(u"DESCONTO_DIARIO").SetValue(0.0);
                FocaSePuder(doValor ? static_cast<QWidget*>(DBComboBox1) : DBDateEdit4);
            } else {
                t.FieldByName(u"DATA_DESCONTO").Clear();
                FocaSePuder(DBEdit16);
            }
        }
        Calcula_Valor_Liquido();
    };
    AdrockDBCalcEdit4->OnExit = [desconto] { desconto(true); };
    DBComboBox1->OnExit = [desconto] { desconto(false); };
}

void TF_Titulo_Pagar_Detalhe::LigaContrato()
{
    // A contract payable goes on to its contract.
    RG_Origem->OnExit = [this, &t = *Titulo.Q_TituloPagar] {
        if (t.FieldByName(u"ORIGEM").AsString() == u"T" && t.FieldByName(u"CONTRATO_CAMBIO").AsInteger() == 0)
            FocaSePuder(DBEdit18);
    };
    DBEdit18->OnExit = [this, &t = *Titulo.Q_TituloPagar] {
        if (t.FieldByName(u"ORIGEM").AsString() != u"T" || t.FieldByName(u"ID_CONTRATO").AsString().trimmed().isEmpty())
            return;
        if (ContratoDoFornecedor(t.FieldByName(u"ID_CONTRATO").Value(), t.FieldByName(u"CODIGO_FORNECEDOR").Value()))
            return;
        ui::MessageDlg(QStringLiteral("Este contrato não pertence a este fornecedor !"), ui::mtWarning, ui::mbOK);
        FocaSePuder(DBEdit18);
        Abort();
    };
}

// The contract and enrolment searches.
void TF_Titulo_Pagar_Detalhe::LigaEscolhas()
{
    const auto escolhe = [this](ui::DBEdit* campo, const QString& sql, int resultado, const char* chave,
                                const QVariant& valor, const char16_t* coluna, bool comoTexto) {
        if (!Editando())
            return;
        FocaSePuder(campo);
        data::Params parametros;
        parametros.CreateParam(data::ftFloat, QString::fromLatin1(chave)).SetAsFloat(valor.toDouble());
        const QVariant escolhido =
            forms::F_PesquisaGlobal5->Open(sql, resultado, 1, 1, forms::pgWordSearch, QString(), parametros);
        if (escolhido.isNull())
            return;
        Titulo.Q_TituloPagar->FieldByName(coluna).SetValue(comoTexto ? QVariant(escolhido.toString()) : escolhido);
    };
    // Contracts of the payable's supplier (or of none).
    B_Contrato->OnClick = [this, escolhe] {
        escolhe(DBEdit18,
                QStringLiteral("/*PRG #4044*/ SELECT C.CODIGO_EMPRESA \"Empresa\", C.ID_CONTRATO \"Contrato\", "
                               "F.RAZAO_SOCIAL \"Fornecedor\", C.DESCRICAO \"Descrição\" FROM VORNA_FIN.CONTRATO C "
                               "JOIN VORNA_FIN.TIPO_CONTRATO T ON T.ID_TIPO_CONTRATO = C.ID_TIPO_CONTRATO "
                               "LEFT JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = "
                               "NVL(C.CODIGO_FORNECEDOR, T.CODIGO_FORNECEDOR_TIT) WHERE T.TIPO IN ('FO', 'DP', 'CG') "
                               "AND NVL(C.CODIGO_FORNECEDOR, :FORNECEDOR) = :FORNECEDOR"),
                2, "FORNECEDOR", Titulo.Q_TituloPagar->FieldByName(u"CODIGO_FORNECEDOR").Value(), u"ID_CONTRATO", false);
    };
    // Enrolments in the courses of the payable's company; kept as text.
    b_Matricula->OnClick = [this, escolhe] {
        if (!b_Matricula->Enabled())
            return;
        escolhe(dbdtDocumento,
                QStringLiteral("/*PRG #4044*/ SELECT M.ID_MATRICULA \"Matricula\", M.NOME_ALUNO \"Aluno\", "
                               "S.DESCRICAO \"Série\", C.DESCRICAO \"Curso\" FROM VORNA_ACAD.MATRICULA M "
                               "JOIN VORNA_ACAD.SERIE S ON S.ID_SERIE = M.ID_SERIE "
                               "JOIN VORNA_ACAD.CURSO C ON C.ID_CURSO = S.ID_CURSO WHERE C.CODIGO_EMPRESA = :EMPRESA"),
                1, "EMPRESA", Titulo.Q_TituloPagar->FieldByName(u"CODIGO_EMPRESA").Value(), u"DOCUMENTO", true);
    };
}

void TF_Titulo_Pagar_Detalhe::LigaOrdemVenda()
{
    // The order's description beside its number; nothing for an unknown one.
    edtOrdemExp->OnExit = [this, &t = *Titulo.Q_TituloPagar] {
        lblOrdemVenda->SetCaption(
            Escalar(QStringLiteral("SELECT DESCRICAO FROM VORNA_VEN.ORDEM_VENDA WHERE ID_ORDEM_VENDA = :O"),
                    {{"O", t.FieldByName(u"ID_ORDEM_VENDA").Value()}})
                .toString());
    };
    btnOrdemVenda->OnClick = [this, &t = *Titulo.Q_TituloPagar] {
        if (!btnOrdemVenda->Enabled())
            return;
        const QVariant ordem = forms::F_PesquisaGlobal5->Open(
            QStringLiteral("/*PRG #7801*/ SELECT O.DESCRICAO \"Descrição\", O.ID_ORDEM_VENDA \"Nº Orden de Venda\", "
                           "O.NUMERO_REFERENCIA_FRIGORIFICO \"N° Ref. Frigorífico\", "
                           "O.NUMERO_REFERENCIA_CLIENTE \"N° Ref. Cliente\" FROM VORNA_VEN.ORDEM_VENDA O"),
            2, 1, 1, forms::pgWordSearch, QString());
        if (ordem.isNull())
            return;
        if (!Editando())
            t.Edit();
        t.FieldByName(u"ID_ORDEM_VENDA").SetValue(ordem);
        edtOrdemExp->OnExit();
    };
}

void TF_Titulo_Pagar_Detalhe::LigaTaxaBoleto()
{
    dbEdtTaxaBoleto->OnExit = [this, &t = *Titulo.Q_TituloPagar] {
        if (Editando() && Numero(t, u"TAXA_BOLETO") != 0)
            Calcula_Valor_Liquido();
    };
}

// A contract payable names its contract (unless an exchange contract stands
// for it); an academic one its enrolment, in the same place.
void TF_Titulo_Pagar_Detalhe::MostraCamposOrigem()
{
    data::Query& t = *Titulo.Q_TituloPagar;
    const QString origem = t.FieldByName(u"ORIGEM").AsString();
    const bool contrato = origem == u"T" && t.FieldByName(u"CONTRATO_CAMBIO").AsInteger() == 0;
    for (QWidget* w : std::initializer_list<QWidget*>{Label40, DBEdit18, B_Contrato})
        w->setVisible(contrato);
    for (QWidget* w : std::initializer_list<QWidget*>{lblDocumento, dbdtDocumento, b_Matricula})
        w->setVisible(origem == u"C");
}

// The sales order is asked for only for a payable the client's receivables
// settled (a compensation write-off).
void TF_Titulo_Pagar_Detalhe::ExibeOrdemVenda()
{
    data::Query& t = *Titulo.Q_TituloPagar;
    const bool compensado =
        !Escalar(QStringLiteral(
                     "/*PRG #4044*/ SELECT 1 FROM VORNA_FIN.RECEBIMENTO_FATURA RF "
                     "JOIN VORNA_FIN.TRANSACAO_RECEBER_PAGAR TRP ON TRP.SEQUENCIAL_RECEBIMENTO_FATURA = RF.ID_RECEBIMENTO_FATURA "
                     "JOIN VORNA_FIN.TRANSACAO_LIQUIDACAO TL ON TL.ID_TRANSACAO_LIQUIDACAO = TRP.ID_TRANSACAO_LIQUIDACAO "
                     "JOIN VORNA_FIN.TRANSACAO_TIPO_BAIXA TTB ON TTB.ID_TRANSACAO_LIQUIDACAO = TRP.ID_TRANSACAO_LIQUIDACAO "
                     "JOIN VORNA_FIN.TIPO_BAIXA TB ON TB.CODIGO_TIPO_BAIXA = TTB.CODIGO_TIPO_BAIXA "
                     "JOIN VORNA_FIN.TRANSACAO_TITULO_PAGAR TTP ON TTP.ID_TRANSACAO_PAGAMENTO = TRP.ID_TRANSACAO_PAGAMENTO "
                     "JOIN VORNA_FIN.TITULO_PAGAR TP ON TP.SEQUENCIAL_TITULO_PAGAR = TTP.SEQUENCIAL_TITULO_PAGAR "
                     "JOIN VORNA_FIN.CLIENTE C ON C.CODIGO_CLIENTE = TP.CODIGO_FORNECEDOR "
                     "WHERE TB.TIPO = 'CD' AND TP.SEQUENCIAL_TITULO_PAGAR = :T FETCH FIRST 1 ROWS ONLY"),
                 {{"T", t.FieldByName(u"SEQUENCIAL_TITULO_PAGAR").Value()}})
             .isNull();
    pnlOrdemVenda->SetVisible(compensado);
    edtOrdemExp->OnExit();
}

// The lookup of each coded field: the chosen code goes into the field, whose
// exit then runs as if the user had left it. The user's own name and the
// record's codes reach the lists as bound values.
void TF_Titulo_Pagar_Detalhe::LigaPesquisas()
{
    struct Pesquisa {
        ui::Button* botao;
        ui::DBEdit* campo;
        const char16_t* coluna;
        QString sql;
        int resultado;
        int pesquisaPadrao;
        QString ordem;
        bool doUsuario;
    };
    const QString empresas = QStringLiteral(
        "/*PRG #4044*/ SELECT E.CODIGO_EMPRESA \"Código Empresa\", E.RAZAO_SOCIAL \"Razão Social\" "
        "FROM VORNA_FIS.EMPRESA E WHERE E.CODIGO_EMPRESA IN (SELECT P.CODIGO_EMPRESA FROM VORNA.EMPRESAS_PERMITIDAS P)");
    const std::vector<Pesquisa> pesquisas{
        {b_Empresa, DBEdit20, u"CODIGO_EMPRESA", empresas, 1, 2, QString(), false},
        {B_Local, DBEdit13, u"CODIGO_EMPRESA_LOCAL", empresas, 1, 2, QString(), false},
        {B_Especie, DBEdit15, u"CODIGO_ESPECIE",
         QStringLiteral("/*PRG #4044*/ SELECT E.DESCRICAO \"Descrição\", E.CODIGO_ESPECIE \"Código\" "
                        "FROM VORNA_FIN.ESPECIE_TITULO E WHERE EXISTS (SELECT 1 FROM VORNA_FIN.ESPECIE_TITULO_USUARIO U "
                        "WHERE U.ID_ESPECIE_TITULO = E.SEQUENCIAL_ESPECIE_TITULO AND U.USUARIO = :USUARIO)"),
         2, 1, QStringLiteral("Descrição"), true},
        {b_Fornecedor, DBEdit2, u"CODIGO_FORNECEDOR",
         QStringLiteral("/*PRG #4044*/ SELECT F.RAZAO_SOCIAL \"Nome\", F.CODIGO_FORNECEDOR \"Código\", F.CGC \"CNPJ\", "
                        "VE.FANTASIA \"Nome Fantasia\" FROM VORNA_MAT.FORNECEDOR F "
                        "LEFT JOIN VORNA_VEN.V_ENTIDADE VE ON VE.ID_ENTIDADE = F.ID_ENTIDADE WHERE F.SITUACAO = 'A'"),
         2, 1, QString(), false},
        {b_Banco, DBEdit10, u"CODIGO_BANCO",
         QStringLiteral("/*PRG #4044*/ SELECT B.NOME \"Banco\", B.CODIGO_BANCO \"Código\" FROM VORNA_FIN.BANCO B"), 2, 1,
         QString(), false},
        {b_indice, DBEdit4, u"CODIGO_INDICE",
         QStringLiteral("/*PRG #4044*/ SELECT I.DESCRICAO \"Descricao\", I.CODIGO_INDICE \"Código\" "
                        "FROM VORNA_FIN.INDICE I"),
         2, 1, QString(), false},
    };
    // F3 in a coded field presses its lookup button.
    for (const auto& [campo, botao] : std::initializer_list<std::pair<ui::Control*, ui::Button*>>{
             {DBEdit20, b_Empresa}, {DBEdit13, B_Local}, {DBEdit15, B_Especie}, {DBEdit2, b_Fornecedor},
             {DBEdit4, b_indice}, {DBEdit10, b_Banco}, {DBEdit18, B_Contrato}, {dbdtDocumento, b_Matricula},
             {edtOrdemExp, btnOrdemVenda}})
        forms::LigaF3(campo, botao);
    for (const Pesquisa& p : pesquisas)
        p.botao->OnClick = [this, p] {
            if (!Editando())
                return;
            FocaSePuder(p.campo);
            data::Params parametros;
            if (p.doUsuario)
                parametros.CreateParam(data::ftString, QStringLiteral("USUARIO"))
                    .SetAsString(core::UsuarioAtual().trimmed().toUpper());
            const QVariant escolhido = forms::F_PesquisaGlobal5->Open(p.sql, p.resultado, p.pesquisaPadrao, 1,
                                                                       forms::pgWordSearch, p.ordem, parametros);
            if (escolhido.isNull())
                return;
            Titulo.Q_TituloPagar->FieldByName(p.coluna).SetValue(escolhido);
            if (p.campo->OnExit)
                p.campo->OnExit();
        };
}

} // namespace ne::payables
