// The header field checks: company, partner (by code or by CNPJ, with the
// choice among partners that share a CNPJ), origin invoice, rural property,
// requester, currency and totals. Every value typed or picked reaches the
// database as a bound parameter.
#include "entry_invoice/detail/nota_entrada_detalhe_novo.h"

#include "entry_invoice/detail/boletim_nota.h"
#include "entry_invoice/detail/documento_fiscal.h"
#include "entry_invoice/detail/grade_itens.h"
#include "entry_invoice/detail/itens_aba.h"
#include "entry_invoice/detail/pesquisa_nota.h"
#include "entry_invoice/detail/transporte_nota.h"

#include "entry_invoice/record/consulta.h"
#include "entry_invoice/record/nota_entrada.h"

#include "core/string_utils.h"
#include "core/u_vorna_db.h"
#include "forms/pesquisa_global.h"
#include "forms/pesquisa_global_antiga.h"
#include "platform/data/query.h"
#include "platform/ui/db_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/util/abort.h"

#include <cmath>

namespace ne::entry_invoice {

namespace {

// The header's lookups open the dialog the other fields share.
constexpr auto& Pesquisa = PesquisaGlobal;

} // namespace

// ------------------------------------------------------------ company

void TF_Nota_Entrada_Detalhe_Novo::DBEdit5Exit()
{
    if (!Editando())
        return;
    data::Query& nota = *MainTable;
    const std::vector<QVariant> empresa = PrimeiraLinha(
        QStringLiteral("SELECT E.RAZAO_SOCIAL, E.UF, P.CODIGO_PAIS FROM VORNA_FIS.EMPRESA E, VORNA_FIS.PAIS P "
                       "WHERE E.ID_PAIS = P.ID_PAIS AND E.CODIGO_EMPRESA = :CODIGO_EMPRESA "
                       "AND VORNA.PERMISSAO_EMPRESA(E.CODIGO_EMPRESA) = 1"),
        {{"CODIGO_EMPRESA", nota.FieldByName(u"CODIGO_EMPRESA").Value()}});
    if (empresa.empty()) {
        nota.FieldByName(u"CODIGO_EMPRESA").Clear();
        Recusa(QStringLiteral("Empresa não permitida ou não cadastrada!"), DBEdit5);
    }
    nota.FieldByName(u"RAZAO_SOCIAL_EMPRESA").SetValue(empresa[0]);
    nota.FieldByName(u"UF_EMPRESA").SetValue(empresa[1]);
    nota.FieldByName(u"CODIGO_PAIS").SetValue(empresa[2]);
    // The key is checked again, for the company now named.
    if (!nota.FieldByName(u"CHAVE_ACESSO_NFE").AsString().trimmed().isEmpty()) {
        Estado.v_ChaveAcessoNfe.clear();
        Estado.ErroChaveAcessoSefaz = QStringLiteral("N");
        Documento->DBEdit_ChaveAcessoNFeExit();
    }
}

void TF_Nota_Entrada_Detalhe_Novo::b_empresaClick()
{
    if (DBEdit5->CanFocus())
        DBEdit5->SetFocus();
    const QVariant codigo = Pesquisa({QStringLiteral("SELECT E.CODIGO_EMPRESA \"Código Empresa\", E.RAZAO_SOCIAL "
                                                     "\"Razão Social\" FROM VORNA_FIS.EMPRESA E "
                                                     "WHERE VORNA.PERMISSAO_EMPRESA(E.CODIGO_EMPRESA) = 1"),
                                      QStringLiteral("ORDER BY E.CODIGO_EMPRESA")},
                                     {}, 1, false);
    if (codigo.isNull())
        return;
    GaranteEdicao();
    MainTable->FieldByName(u"CODIGO_EMPRESA").SetValue(codigo);
    DBEdit5Exit();
}

// ------------------------------------------------------------ partner

double TF_Nota_Entrada_Detalhe_Novo::CodigoParceiroDigitado() const
{
    return DBEdit1->Field() ? DBEdit1->Field()->AsFloat() : 0;
}

void TF_Nota_Entrada_Detalhe_Novo::DBEdit1Exit(bool porCnpj)
{
    parceiroPorCnpj_ = porCnpj;
    struct Fim {
        TF_Nota_Entrada_Detalhe_Novo& f;
        ~Fim()
        {
            // Whatever the checks said, the next exit compares with what is there now.
            f.Estado.vCGCFornecedorold = f.MainTable->FieldByName(u"CODIGO_FORNECEDOR").AsString();
            f.Estado.codigo_fornecedor_pesquisa_lupa = 0;
        }
    } fim{*this};
    if (!Editando())
        return;
    data::Query& nota = *MainTable;
    if (DBEdit1->Field() && DBEdit1->Field()->IsNull() && !parceiroPorCnpj_ && DBEdtCNPJPessoa->Field())
        DBEdtCNPJPessoa->Field()->Clear();
    ValidaParceiro(ParceiroCliente());
    if (!nota.FieldByName(u"ID_PROPRIEDADE_RURAL").IsNull())
        DBEdit32Exit();
    Transporte->atualizaTransportadoraCTe();
    Estado.v_codigo_cliente_old = nota.FieldByName(u"CODIGO_CLIENTE").AsFloat();
    Estado.v_codigo_fornecedor_old = nota.FieldByName(u"CODIGO_FORNECEDOR").AsFloat();
}

// Where the invoice keeps a client or a supplier, and the register it comes from.
struct TF_Nota_Entrada_Detalhe_Novo::ColunasParceiro {
    QString codigo;
    QString cnpj;
    QString nome;
    QString tabela;
    QString nomeParceiro;
};

TF_Nota_Entrada_Detalhe_Novo::ColunasParceiro TF_Nota_Entrada_Detalhe_Novo::ColunasDoParceiro(bool cliente)
{
    return {.codigo = cliente ? QStringLiteral("CODIGO_CLIENTE") : QStringLiteral("CODIGO_FORNECEDOR"),
            .cnpj = cliente ? QStringLiteral("CGC_CLIENTE") : QStringLiteral("CGC_FORNECEDOR"),
            .nome = cliente ? QStringLiteral("RAZAO_SOCIAL_CLIENTE") : QStringLiteral("RAZAO_SOCIAL_FORNECEDOR"),
            .tabela = cliente ? QStringLiteral("VORNA_FIN.CLIENTE") : QStringLiteral("VORNA_MAT.FORNECEDOR"),
            .nomeParceiro = cliente ? QStringLiteral("Cliente") : QStringLiteral("Fornecedor")};
}

bool TF_Nota_Entrada_Detalhe_Novo::ParceiroACarregar(bool cliente, const ColunasParceiro& c, double codigo,
                                                     const QString& cnpj)
{
    data::Query& nota = *MainTable;
    const double codigoAnterior = cliente ? Estado.v_codigo_cliente_old : Estado.v_codigo_fornecedor_old;
    // The client check waits for the show to end: the show itself re-reads nothing.
    if (cliente && !Estado.V_Carrega_CPF_CNPJ)
        return false;
    if (!parceiroPorCnpj_ && codigo != 0 && codigo == codigoAnterior && !nota.FieldByName(c.nome).IsNull())
        return false;
    // A supplier left as it was when the partner fields were entered is not
    // loaded again: its CNPJ may be shared, and the invoice already names the register.
    if (!cliente && codigo != 0 && nota.FieldByName(u"CODIGO_FORNECEDOR").AsString() == Estado.vCGCFornecedorold)
        return false;
    if (!parceiroPorCnpj_ && codigo == 0)
        return false;
    if (parceiroPorCnpj_ && cnpj.isEmpty())
        return false;
    return true;
}

std::vector<QVariant> TF_Nota_Entrada_Detalhe_Novo::ParceiroDoCnpj(const ColunasParceiro& c, const QString& selecao,
                                                                   const QString& cnpj)
{
    // Typed with or without the mask, the register's CNPJ with or without it.
    const QString mesmoCnpj = core::DocumentoSemMascaraSql(QStringLiteral("P.CGC")) + QStringLiteral(" = :CGC");
    const QString cnpjSemMascara = core::DocumentoSemMascara(cnpj);
    const int quantos = Escalar(QStringLiteral("SELECT COUNT(*) FROM ") + c.tabela + QStringLiteral(" P WHERE ") + mesmoCnpj,
                                {{"CGC", cnpjSemMascara}})
                            .toInt();
    QVariant escolhido;
    if (quantos > 1) {
        // Several partners share the CNPJ: the user picks one.
        escolhido = Pesquisa({QStringLiteral("SELECT P.RAZAO_SOCIAL \"Razão Social\", P.") + c.codigo +
                                  QStringLiteral(" \"Código\", P.CGC \"CGC\", P.UF \"UF\" FROM ") + c.tabela +
                                  QStringLiteral(" P WHERE ") + mesmoCnpj,
                              QStringLiteral("ORDER BY P.") + c.codigo},
                             {{u"CGC", cnpjSemMascara}}, 2, false);
        if (escolhido.isNull())
            Recusa(QStringLiteral("Escolha um dos cadastros deste CNPJ!"), DBEdtCNPJPessoa);
    }
    return escolhido.isNull()
               ? PrimeiraLinha(selecao + mesmoCnpj, {{"CGC", cnpjSemMascara}})
               : PrimeiraLinha(selecao + QStringLiteral("P.") + c.codigo + QStringLiteral(" = :CODIGO"),
                               {{"CODIGO", escolhido}});
}

void TF_Nota_Entrada_Detalhe_Novo::GravaParceiroNaNota(const ColunasParceiro& c, const std::vector<QVariant>& parceiro)
{
    data::Query& nota = *MainTable;
    if (parceiro.empty()) {
        for (const QString& coluna : {c.cnpj, c.nome})
            nota.FieldByName(coluna).Clear();
        Recusa(c.nomeParceiro + QStringLiteral(" não cadastrado!"), parceiroPorCnpj_ ? DBEdtCNPJPessoa : DBEdit1);
    }
    if (core::EntidadeAtiva(parceiro[4].toDouble()) == 0)
        Recusa(QStringLiteral("Atenção! Esse ") + c.nomeParceiro +
                   QStringLiteral(" encontra-se inativado no Sistema. Verificar o Cadastro de Entidades! "),
               parceiroPorCnpj_ ? DBEdtCNPJPessoa : DBEdit1);
    nota.FieldByName(c.codigo).SetValue(parceiro[0]);
    nota.FieldByName(c.nome).SetValue(parceiro[1]);
    nota.FieldByName(u"NOME_CLIENTE_FORNECEDOR").SetValue(parceiro[1]);
    nota.FieldByName(u"UF_CLIENTE_FORNECEDOR").SetValue(parceiro[2]);
    nota.FieldByName(c.cnpj).SetValue(parceiro[3]);
    nota.FieldByName(u"ID_ENTIDADE").SetValue(parceiro[4]);
}

void TF_Nota_Entrada_Detalhe_Novo::OferecePropriedadeRural(const QVariant& entidade)
{
    // The rural property is offered only for a supplier that has one.
    data::Query& nota = *MainTable;
    const bool temPropriedade =
        Escalar(QStringLiteral("SELECT COUNT(*) FROM VORNA_VEN.V_PROPRIEDADE_RURAL R WHERE R.ID_ENTIDADE = :ENTIDADE"),
                {{"ENTIDADE", entidade}})
            .toInt() > 0;
    DBEdit32->SetEnabled(temPropriedade);
    b_propriedade->SetEnabled(temPropriedade);
    if (!temPropriedade) {
        nota.FieldByName(u"ID_PROPRIEDADE_RURAL").Clear();
        nota.FieldByName(u"DESC_PROPRIEDADE_RURAL").Clear();
    }
}

void TF_Nota_Entrada_Detalhe_Novo::ValidaParceiro(bool cliente)
{
    data::Query& nota = *MainTable;
    const ColunasParceiro c = ColunasDoParceiro(cliente);
    const double codigo = nota.FieldByName(c.codigo).AsFloat();
    const QString cnpj = nota.FieldByName(c.cnpj).AsString().trimmed();
    if (!ParceiroACarregar(cliente, c, codigo, cnpj))
        return;

    nota.FieldByName(cliente ? u"CODIGO_FORNECEDOR" : u"CODIGO_CLIENTE").Clear();
    const QString selecao = QStringLiteral("SELECT P.") + c.codigo + QStringLiteral(", P.RAZAO_SOCIAL, P.UF, P.CGC, "
                                                                                    "P.ID_ENTIDADE FROM ") + c.tabela +
                            QStringLiteral(" P WHERE ");
    const std::vector<QVariant> parceiro =
        parceiroPorCnpj_ ? ParceiroDoCnpj(c, selecao, cnpj)
                         : PrimeiraLinha(selecao + QStringLiteral("P.") + c.codigo + QStringLiteral(" = :CODIGO"),
                                         {{"CODIGO", codigo}});
    GravaParceiroNaNota(c, parceiro);
    if (!cliente)
        OferecePropriedadeRural(parceiro[4]);
}

void TF_Nota_Entrada_Detalhe_Novo::b_fornecedorClick()
{
    if (!DBEdit1->CanFocus())
        return;
    DBEdit1->SetFocus();
    Estado.vCGCFornecedorold = QStringLiteral("0");
    const bool cliente = ParceiroCliente();
    const QString sql = cliente
                            ? QStringLiteral("SELECT P.RAZAO_SOCIAL \"Razão Social\", P.CODIGO_CLIENTE \"Código\", "
                                             "P.CGC \"CGC\", E.FANTASIA \"Fantasia\" FROM VORNA_FIN.CLIENTE P "
                                             "JOIN VORNA_VEN.V_ENTIDADE E ON E.ID_ENTIDADE = P.ID_ENTIDADE")
                            : QStringLiteral("SELECT P.RAZAO_SOCIAL \"Razão Social\", P.CODIGO_FORNECEDOR \"Código\", "
                                             "P.CGC \"CGC\", E.FANTASIA \"Fantasia\" FROM VORNA_MAT.FORNECEDOR P "
                                             "JOIN VORNA_VEN.V_ENTIDADE E ON E.ID_ENTIDADE = P.ID_ENTIDADE");
    const QVariant codigo = forms::F_PesquisaGlobal5->Open(sql, 2, 1, 1, forms::pgWordSearch, QStringLiteral("Razão Social"));
    if (codigo.isNull())
        return;
    GaranteEdicao();
    data::Query& nota = *MainTable;
    Estado.codigo_fornecedor_pesquisa_lupa = codigo.toDouble();
    const double anterior = CodigoParceiroDigitado();
    const bool trocaOrigem = anterior != 0 && anterior != codigo.toDouble() && dbNFOrigem->Visible() &&
                             !nota.FieldByName(u"NOTA_COMPLEMENTO").IsNull();
    if (trocaOrigem)
        ui::MessageDlg(QStringLiteral("A Nota Fiscal de origem informada não pertence a esse fornecedor!"),
                       ui::mtWarning, ui::mbYes);
    nota.FieldByName(cliente ? u"CODIGO_CLIENTE" : u"CODIGO_FORNECEDOR").SetValue(codigo);
    DBEdit1Exit(false);
    if (trocaOrigem) {
        nota.FieldByName(u"NOTA_COMPLEMENTO").Clear();
        nota.FieldByName(u"SERIE_COMPLEMENTO").Clear();
    }
    ArrumaColunaDireita(grpContratoDespesas->Visible() ? 320 : 220);
}

// ------------------------------------------------------------ origin invoice and rural property

void TF_Nota_Entrada_Detalhe_Novo::b_NF_OrigemClick()
{
    if (dbNFOrigem->CanFocus())
        dbNFOrigem->SetFocus();
    data::Query& nota = *MainTable;
    const bool cliente = ParceiroCliente();
    const QVariant parceiro = nota.FieldByName(cliente ? u"CODIGO_CLIENTE" : u"CODIGO_FORNECEDOR").Value();
    const QVariant chave = Pesquisa(
        {QStringLiteral("SELECT C.DESCRICAO \"Categoria\", N.NOTA_ENTRADA \"N° NF\", N.SERIE \"Série\", "
                        "NVL(N.CODIGO_FORNECEDOR, N.CODIGO_CLIENTE) \"Código\", "
                        "NVL(F.RAZAO_SOCIAL, CL.RAZAO_SOCIAL) \"Nome\", N.SEQUENCIAL_NOTA_ENTRADA \"Chave NF\" "
                        "FROM VORNA_MAT.NOTA_ENTRADA N "
                        "JOIN VORNA_MAT.CATEGORIA_NOTA_ENTRADA C ON C.SEQUENCIAL_CATEGORIA_ENTRADA = N.SEQUENCIAL_CATEGORIA_ENTRADA "
                        "LEFT JOIN VORNA_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = N.CODIGO_FORNECEDOR "
                        "LEFT JOIN VORNA_FIN.CLIENTE CL ON CL.CODIGO_CLIENTE = N.CODIGO_CLIENTE "
                        "WHERE N.CODIGO_EMPRESA = :EMPRESA"),
         cliente ? QStringLiteral("AND (:PARCEIRO IS NULL OR NVL(CL.CODIGO_CLIENTE, F.CODIGO_FORNECEDOR) = :PARCEIRO)")
                 : QStringLiteral("AND (:PARCEIRO IS NULL OR NVL(F.CODIGO_FORNECEDOR, CL.CODIGO_CLIENTE) = :PARCEIRO)"),
         QStringLiteral("ORDER BY N.NOTA_ENTRADA")},
        {{u"EMPRESA", nota.FieldByName(u"CODIGO_EMPRESA").Value()}, {u"PARCEIRO", parceiro}}, 6, false);
    if (chave.isNull())
        return;
    const std::vector<QVariant> origem = PrimeiraLinha(
        QStringLiteral("SELECT N.NOTA_ENTRADA, N.SERIE, N.CODIGO_FORNECEDOR, N.CODIGO_CLIENTE "
                       "FROM VORNA_MAT.NOTA_ENTRADA N WHERE N.SEQUENCIAL_NOTA_ENTRADA = :CHAVE"),
        {{"CHAVE", chave}});
    if (origem.empty())
        return;
    GaranteEdicao();
    nota.FieldByName(u"NOTA_COMPLEMENTO").SetValue(origem[0]);
    nota.FieldByName(u"SERIE_COMPLEMENTO").SetValue(origem[1]);
    nota.FieldByName(cliente ? u"CODIGO_CLIENTE" : u"CODIGO_FORNECEDOR").SetValue(cliente ? origem[3] : origem[2]);
    DBEdit1Exit(false);
}

void TF_Nota_Entrada_Detalhe_Novo::b_propriedadeClick()
{
    if (DBEdit32->CanFocus())
        DBEdit32->SetFocus();
    const QVariant escolhida = Pesquisa(
        {QStringLiteral("SELECT R.ID_PROPRIEDADE_RURAL \"Código\", R.DESCRICAO \"Nome\", R.CEP \"Endereço\" "
                        "FROM VORNA_VEN.V_PROPRIEDADE_RURAL R WHERE R.ID_ENTIDADE = :ENTIDADE"),
         QStringLiteral("ORDER BY R.DESCRICAO")},
        {{u"ENTIDADE", MainTable->FieldByName(u"ID_ENTIDADE").Value()}}, 1, false);
    if (escolhida.isNull())
        return;
    GaranteEdicao();
    MainTable->FieldByName(u"ID_PROPRIEDADE_RURAL").SetValue(escolhida);
    DBEdit32Exit();
}

void TF_Nota_Entrada_Detalhe_Novo::DBEdit32Exit()
{
    if (!Editando())
        return;
    data::Query& nota = *MainTable;
    if (nota.FieldByName(u"ID_PROPRIEDADE_RURAL").IsNull()) {
        nota.FieldByName(u"DESC_PROPRIEDADE_RURAL").Clear();
        return;
    }
    const std::vector<QVariant> propriedade = PrimeiraLinha(
        QStringLiteral("SELECT P.DESCRICAO, C.UF FROM VORNA_VEN.V_PROPRIEDADE_RURAL P "
                       "LEFT JOIN VORNA_FIN.CEP CE ON CE.CEP = P.CEP "
                       "LEFT JOIN VORNA_FIN.CIDADE C ON C.CODIGO_CIDADE = CE.CODIGO_CIDADE "
                       "WHERE P.ID_PROPRIEDADE_RURAL = :ID"),
        {{"ID", nota.FieldByName(u"ID_PROPRIEDADE_RURAL").Value()}});
    if (propriedade.empty())
        return;
    nota.FieldByName(u"UF_CLIENTE_FORNECEDOR").SetValue(propriedade[1]);
    nota.FieldByName(u"DESC_PROPRIEDADE_RURAL").SetValue(propriedade[0]);
}

// ------------------------------------------------------------ requester and currency

void TF_Nota_Entrada_Detalhe_Novo::b_solicitanteClick()
{
    const QVariant codigo = Pesquisa({QStringLiteral("SELECT F.NOME \"Nome\", F.CODIGO_FUNCIONARIO \"Código\" "
                                                     "FROM VORNA_RH.FUNCIONARIO F "
                                                     "JOIN VORNA_VEN.V_ENTIDADE E ON E.ID_ENTIDADE = F.ID_ENTIDADE "
                                                     "WHERE UPPER(F.NOME) LIKE :WordSearch"),
                                      QStringLiteral("ORDER BY F.NOME")},
                                     {}, 2, true);
    if (codigo.isNull())
        return;
    GaranteEdicao();
    MainTable->FieldByName(u"CODIGO_FUNCIONARIO").SetValue(codigo);
    DBEdit11Exit();
}

void TF_Nota_Entrada_Detalhe_Novo::DBEdit11Exit()
{
    if (!Editando())
        return;
    data::Query& nota = *MainTable;
    const std::vector<QVariant> funcionario = PrimeiraLinha(
        QStringLiteral("SELECT F.NOME, F.ID_ENTIDADE FROM VORNA_RH.FUNCIONARIO F WHERE F.CODIGO_FUNCIONARIO = :CODIGO"),
        {{"CODIGO", nota.FieldByName(u"CODIGO_FUNCIONARIO").Value()}});
    nota.FieldByName(u"NOME").SetValue(funcionario.empty() ? QVariant() : funcionario[0]);
    if (!funcionario.empty() && !funcionario[0].isNull() && core::EntidadeAtiva(funcionario[1].toDouble()) == 0)
        Recusa(QStringLiteral("Atenção! Esse Solicitante encontra-se inativado no Sistema. Verificar o Cadastro de "
                              "Entidades! "),
               DBEdit11);
}

void TF_Nota_Entrada_Detalhe_Novo::DBEdit31Exit()
{
    if (!Editando())
        return;
    data::Query& nota = *MainTable;
    nota.FieldByName(u"DESCRICAO_INDICE")
        .SetValue(Escalar(QStringLiteral("SELECT I.DESCRICAO FROM VORNA_FIN.INDICE I WHERE I.CODIGO_INDICE = :CODIGO"),
                          {{"CODIGO", nota.FieldByName(u"CODIGO_INDICE").Value()}}));
}

void TF_Nota_Entrada_Detalhe_Novo::b_moedaClick()
{
    if (DBEdit31->CanFocus())
        DBEdit31->SetFocus();
    const QVariant codigo = Pesquisa({QStringLiteral("SELECT I.DESCRICAO \"Descrição\", I.CODIGO_INDICE \"Código\" "
                                                     "FROM VORNA_FIN.INDICE I"),
                                      QStringLiteral("ORDER BY I.DESCRICAO")},
                                     {}, 2, false);
    if (codigo.isNull())
        return;
    GaranteEdicao();
    MainTable->FieldByName(u"CODIGO_INDICE").SetValue(codigo);
    DBEdit31Exit();
}

// ------------------------------------------------------------ totals

void TF_Nota_Entrada_Detalhe_Novo::Valor_Total()
{
    if (!Editando())
        return;
    MainTable->FieldByName(u"VALOR_TOTAL").SetValue(ValorTotalPelasParcelas(*MainTable));
}

void TF_Nota_Entrada_Detalhe_Novo::TotaisExit(ui::DBNumEdit* campo)
{
    if (!Editando())
        return;
    data::Query& nota = *MainTable;
    const double produtos = nota.FieldByName(u"TOTAL_PRODUTOS").AsFloat();
    if (campo == DBEdit7 || campo == DBEdit8 || campo == DBEdit9) {
        if (campo == DBEdit7 && BoletimBloqueiaProdutos() && produtos != Estado.old_total_produtos) {
            // The bulletins make up this total: what was typed over the
            // warning is not kept.
            nota.FieldByName(u"TOTAL_PRODUTOS").SetValue(Estado.old_total_produtos);
            TotaisExit(campo);
            return;
        }
        Estado.new_total_produtos = produtos;
        Estado.new_despesas_acessorias = nota.FieldByName(u"DESPESAS_ACESSORIAS").AsFloat();
        Estado.new_descontos = nota.FieldByName(u"DESCONTOS").AsFloat();
        if (produtos > 0)
            Valor_Total();
        if (Estado.new_despesas_acessorias > 0 && produtos <= 0)
            Recusa(QStringLiteral("Para informar despesas acessórias o campo Valor Produtos deve ser maior que zero!"),
                   campo);
        abaItens_->RecalculaImpostoItens();
        return;
    }
    Valor_Total();
}

// ------------------------------------------------------------ entry of totals and dates

bool TF_Nota_Entrada_Detalhe_Novo::BoletimBloqueiaProdutos() const
{
    return Estado.solicitarBoletimOcorrencia == 1 && Boletim && !Boletim->Q_BO->IsEmpty();
}

void TF_Nota_Entrada_Detalhe_Novo::DBEdit7Enter()
{
    data::Query& nota = *MainTable;
    Estado.old_total_produtos = nota.FieldByName(u"TOTAL_PRODUTOS").AsFloat();
    if (Estado.solicitarBoletimOcorrencia != 1)
        return;
    if (BoletimBloqueiaProdutos()) {
        ui::MessageDlg(QStringLiteral("Não é possível alterar o \"Valor Produtos\", pois existe Boletim de Ocorrencia "
                                      "vinculado na Nota de Entrada "),
                       ui::mtWarning, ui::mbOK);
        ne::Abort();
    }
    // Without a bulletin the return's value is still to come from one.
    if (Editando())
        nota.FieldByName(u"TOTAL_PRODUTOS").SetValue(0);
}

void TF_Nota_Entrada_Detalhe_Novo::DBEdit9Enter()
{
    Estado.old_despesas_acessorias = MainTable->FieldByName(u"DESPESAS_ACESSORIAS").AsFloat();
}

namespace {

// A printed return with a bulletin keeps the dates it was printed with.
void BloqueiaDataPeloBoletim(ui::DBDateEdit* data, bool bloqueia, const QString& aviso)
{
    if (bloqueia)
        ui::MessageDlg(aviso, ui::mtWarning, ui::mbOK);
    data->SetReadOnly(bloqueia);
}

} // namespace

void TF_Nota_Entrada_Detalhe_Novo::DataEntradaEnter()
{
    if (Estado.solicitarBoletimOcorrencia != 1)
        return;
    BloqueiaDataPeloBoletim(DBDateEntrada,
                            BoletimBloqueiaProdutos() && MainTable->FieldByName(u"IMPRIME_NOTA").AsInteger() == 1,
                            QStringLiteral("Não é possível alterar a \"Data de Entrada\", pois existe Boletim de "
                                           "Ocorrencia vinculado na Nota de Entrada "));
}

void TF_Nota_Entrada_Detalhe_Novo::DataEmissaoEnter()
{
    if (Estado.solicitarBoletimOcorrencia != 1)
        return;
    BloqueiaDataPeloBoletim(DBDateEdit1,
                            BoletimBloqueiaProdutos() && MainTable->FieldByName(u"IMPRIME_NOTA").AsInteger() == 1,
                            QStringLiteral("Não é possível alterar a \"Data de Emissão\", pois existe Boletim de "
                                           "Ocorrencia vinculado na Nota de Entrada "));
}

bool TF_Nota_Entrada_Detalhe_Novo::novaDevolucaoFinanceira() const
{
    const data::Field* entrada = MainTable->FindField(u"DATA_ENTRADA");
    return entrada && !entrada->IsNull() &&
           NovaDevolucaoFinanceira(entrada->AsDateTime().date(),
                                   core::LeConfiguracao(QStringLiteral("INICIO_NOVA_DEV_FINANCEIRA")));
}

void TF_Nota_Entrada_Detalhe_Novo::DataEntradaExit()
{
    // The group is a return's: other categories never show it.
    if (Estado.solicitarBoletimOcorrencia == 1)
        GRB_RegraFinanceira->SetVisible(novaDevolucaoFinanceira());
}

void TF_Nota_Entrada_Detalhe_Novo::validaRegraFinanceira()
{
    if (!Boletim || Boletim->Q_BO->IsEmpty() || !GRB_RegraFinanceira->Visible())
        return;
    const QString regra = MainTable->FieldByName(u"REGRA_FINANCEIRA_DEVOLUCAO").AsString().trimmed();
    if (regra == u"R" || regra == u"C")
        return;
    if (Importacao.importacaoXML)
        encontrouDivergencia = true;
    ui::MessageDlg(QStringLiteral("Atenção! Para continuar escolha a Regra Financeira na aba Dados!"), ui::mtWarning,
                   ui::mbOK);
    ne::Abort();
}

void TF_Nota_Entrada_Detalhe_Novo::DataEmissaoExit()
{
    habilitaReformaTributaria();
}

void TF_Nota_Entrada_Detalhe_Novo::habilitaReformaTributaria()
{
    const data::Field* emissao = MainTable->FindField(u"DATA_EMISSAO");
    Estado.vTributacaoIBSCBS =
        emissao && !emissao->IsNull() &&
        ReformaTributariaEmVigor(emissao->AsDateTime().date(),
                                 core::LeConfiguracao(QStringLiteral("INICIO_REFORMA_TRIBUTARIA")),
                                 core::LeConfiguracao(QStringLiteral("INICIO_VIGOR_REF_TRIBUTARIA")));
    pnlIbsCbs->SetVisible(Estado.vTributacaoIBSCBS);
    MostraBandasIbsCbs(*grdItens, Estado.vTributacaoIBSCBS);
}

} // namespace ne::entry_invoice
