// The checks before a post: every refusal with its message as one table of
// cases (the post does not happen and the row keeps the user's values), the
// questions, and the values some checks set.
#include "nota_fixture.h"

#include "platform/util/abort.h"

#include <cctype>
#include <string>

namespace ne::entry_invoice::testing {
namespace {

class RecusaTest;

struct Caso {
    const char* nome;
    const char* mensagem;
    // Brings the valid new invoice (or a stored one put in edit) to the fault.
    std::function<void(RecusaTest&, data::Query&, DetalheDeTeste&)> prepara;
};

class RecusaTest : public NotaTest, public ::testing::WithParamInterface<Caso> {
public:
    using NotaTest::Exec;
    using NotaTest::nota;
    using NotaTest::Q;

    // A stored closed invoice of company 1 put in edit in place of the new one.
    void EditaNotaFechada(const QString& categoria, const QString& colunasExtras = {}, const QString& valoresExtras = {})
    {
        Q().Cancel();
        Exec(QStringLiteral("INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR, "
                            "CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, "
                            "VALOR_TOTAL, ORIGEM, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_INDICE, "
                            "ID_MODELO_DOCUMENTO_EFD%1) VALUES (900, 102, 1, 9100, '1', 'NF', TRUNC(SYSDATE) - 2, "
                            "TRUNC(SYSDATE) - 1, 50, 'M', 'F', %2, 1, 1%3)")
                 .arg(colunasExtras, categoria, valoresExtras));
        AbreLista();
        ASSERT_TRUE(Q().Locate(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"), 900.0));
        Q().Edit();
    }
    void InsereRecepcao(int id, int diasAtras)
    {
        Exec(QStringLiteral("INSERT INTO VORNA_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, "
                            "TIPO_DOCUMENTO, NUMERO_NOTA_ENTRADA, SERIE, ID_ENTIDADE, DATA_RECEPCAO) "
                            "VALUES (:RECEPCAO, 1, 'N', 9001, '1', 102, TRUNC(SYSDATE) - :DIAS)"),
             ne::test::Valores({{"RECEPCAO", id}, {"DIAS", diasAtras}}));
    }
    void Categoria1(const QString& atribuicao)
    {
        Exec(QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET ") + atribuicao +
             QStringLiteral(" WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 1"));
    }
};

void Campo(data::Query& q, const char16_t* campo, const QVariant& valor)
{
    q.FieldByName(campo).SetValue(valor);
}

const QString kChaveDemo = QStringLiteral("41240523456789000195550010000458711000458713");

const Caso kRecusas[] = {
    {"importada pela API contábil", "foi importado pela API Contábil e não pode ser Reaberto",
     [](RecusaTest&, data::Query& q, DetalheDeTeste&) { Campo(q, u"IMPORTACAO_QUORVANE_API", 1); }},
    {"chave cancelada na SEFAZ", "Chave de acesso 41240523456789000195550010000458711000458713 pois ela se encontra com "
                                 "a situação CANCELADA, na SEFAZ!",
     [](RecusaTest&, data::Query& q, DetalheDeTeste& d) {
         d.erroChaveSefaz = QStringLiteral("CANCELADA");
         Campo(q, u"CHAVE_ACESSO_NFE", kChaveDemo);
     }},
    {"série de produtor abaixo de 920", "fora do invervalo permitido (920 a 969)",
     [](RecusaTest&, data::Query& q, DetalheDeTeste& d) {
         d.produtorRural = 1;
         Campo(q, u"SERIE", QStringLiteral("919"));
     }},
    {"série de produtor acima de 969", "fora do invervalo permitido (920 a 969)",
     [](RecusaTest&, data::Query& q, DetalheDeTeste& d) {
         d.produtorRural = 1;
         Campo(q, u"SERIE", QStringLiteral("970"));
     }},
    {"sem fornecedor", "Informe o Fornecedor para prosseguir com o cadastro da Nota de Entrada",
     [](RecusaTest&, data::Query& q, DetalheDeTeste&) { Campo(q, u"CODIGO_FORNECEDOR", QVariant()); }},
    {"devolução sem cliente", "Informe o Cliente para prosseguir",
     [](RecusaTest&, data::Query& q, DetalheDeTeste&) { Campo(q, u"SEQUENCIAL_CATEGORIA_ENTRADA", 3); }},
    {"fornecedor com entidade inativa", "Esse Fornecedor encontra-se inativado no Sistema",
     [](RecusaTest&, data::Query& q, DetalheDeTeste&) {
         Campo(q, u"CODIGO_FORNECEDOR", 103);
         Campo(q, u"RAZAO_SOCIAL_FORNECEDOR", QStringLiteral("Química Limpa Indústria S.A."));
     }},
    {"transportadora com entidade inativa", "Essa Transportadora encontra-se inativada",
     [](RecusaTest& t, data::Query& q, DetalheDeTeste&) {
         t.Exec(QStringLiteral("UPDATE VORNA_VEN.ENTIDADE SET ATIVA = 0 WHERE ID_ENTIDADE = 301"));
         Campo(q, u"SEQUENCIAL_TRANSPORTADORA", 1);
         Campo(q, u"RAZAO_SOCIAL", QStringLiteral("Transportes Rápido Oeste Ltda"));
     }},
    {"sem modelo de documento", "É necessário informar o Modelo do Documento na Aba Dados!",
     [](RecusaTest&, data::Query& q, DetalheDeTeste&) { Campo(q, u"CODIGO_MODELO_DOCUMENTO", QVariant()); }},
    {"fornecedor inexistente", "Fornecedor inexistente ou inativo!",
     [](RecusaTest&, data::Query& q, DetalheDeTeste&) {
         Campo(q, u"CODIGO_FORNECEDOR", 999);
         Campo(q, u"RAZAO_SOCIAL_FORNECEDOR", QVariant());
     }},
    {"fornecedor de cadastro inativo", "Fornecedor inexistente ou inativo!",
     [](RecusaTest& t, data::Query& q, DetalheDeTeste&) {
         t.Exec(QStringLiteral("UPDATE VORNA_VEN.ENTIDADE SET ATIVA = 1 WHERE ID_ENTIDADE = 104"));
         Campo(q, u"CODIGO_FORNECEDOR", 104);
     }},
    {"categoria inativa", "Categoria informada não está ativa!",
     [](RecusaTest&, data::Query& q, DetalheDeTeste&) { Campo(q, u"SEQUENCIAL_CATEGORIA_ENTRADA", 6); }},
    {"modelo eletrônico sem chave", "Para o Modelo de Documento Digitado é Obrigatório Informar a Chave de Acesso!",
     [](RecusaTest&, data::Query& q, DetalheDeTeste&) { Campo(q, u"ID_MODELO_DOCUMENTO_EFD", 55); }},
    {"modelo eletrônico com série não numérica", "Para Documento Eletrônico é Permitido Apenas Série Numérica",
     [](RecusaTest&, data::Query& q, DetalheDeTeste&) {
         Campo(q, u"ID_MODELO_DOCUMENTO_EFD", 55);
         Campo(q, u"CHAVE_ACESSO_NFE", kChaveDemo);
         Campo(q, u"SERIE", QStringLiteral("A"));
     }},
    {"estado fora do cadastro", "Estado (AM) Informado no Cadastro do fornecedor, Não Informado no Cadastro de Estado",
     [](RecusaTest&, data::Query& q, DetalheDeTeste&) {
         Campo(q, u"ID_MODELO_DOCUMENTO_EFD", 55);
         Campo(q, u"CHAVE_ACESSO_NFE", kChaveDemo);
         Campo(q, u"UF_CLIENTE_FORNECEDOR", QStringLiteral("AM"));
     }},
    {"estado sem órgão da SEFAZ", "É Necessário informar o Código do Orgão Sefaz para o Estado MT",
     [](RecusaTest&, data::Query& q, DetalheDeTeste&) {
         Campo(q, u"ID_MODELO_DOCUMENTO_EFD", 55);
         Campo(q, u"CHAVE_ACESSO_NFE", kChaveDemo);
         Campo(q, u"UF_CLIENTE_FORNECEDOR", QStringLiteral("MT"));
     }},
    {"chave divergente com o detalhe na tela", "",
     [](RecusaTest&, data::Query& q, DetalheDeTeste& d) {
         d.naTela = true;
         Campo(q, u"ID_MODELO_DOCUMENTO_EFD", 55);
         Campo(q, u"CHAVE_ACESSO_NFE", QStringLiteral("41240523456789000195550010000458711000458719"));
     }},
    {"complemento dela mesma", "O N° da NF(9001/1) não pode ser igual ao N° da NF Complementar(9001/1)",
     [](RecusaTest&, data::Query& q, DetalheDeTeste&) {
         Campo(q, u"NOTA_COMPLEMENTO", 9001);
         Campo(q, u"SERIE_COMPLEMENTO", QStringLiteral("1"));
     }},
    {"ordem de compra emitida depois da nota", "Há orden(s) de compra(s) com a emissão maior que a emissão da nota",
     [](RecusaTest& t, data::Query& q, DetalheDeTeste& d) {
         d.validarEmissaoCompra = true;
         const QString seq = q.FieldByName(u"SEQUENCIAL_NOTA_ENTRADA").AsString();
         auto& c = t;
         c.Exec(QStringLiteral("INSERT INTO VORNA_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, DATA_EMISSAO) "
                               "VALUES (2026, 99, TRUNC(SYSDATE))"));
         c.Exec(QStringLiteral("INSERT INTO VORNA_MAT.ORDEM_COMPRA_ENTREGUE (ID_ORDEM_COMPRA_ENTREGUE, "
                               "SEQUENCIAL_NOTA_ENTRADA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA) VALUES (99, :NOTA, 2026, 99)"),
                ne::test::Valores({{"NOTA", seq.toDouble()}}));
     }},
    {"categoria sem estoque com recepção", "do tipo \"não atualiza estoque entrada\", porém existe recepção para esta "
                                           "nota.\nNão é possível gravar a nota.",
     [](RecusaTest& t, data::Query&, DetalheDeTeste&) {
         auto& c = t;
         c.nota.vFluxoEntrada = QStringLiteral("EN");
         t.Categoria1(QStringLiteral("ATUALIZA_ESTOQUE_ENTRADA = 'N'"));
         c.InsereRecepcao(50, 0);
     }},
    {"recepção sem vínculo", "Não existe recepção para esta nota. É necessário recepcionar a mercadoria.",
     [](RecusaTest& t, data::Query&, DetalheDeTeste&) {
         auto& c = t;
         c.nota.vFluxoEntrada = QStringLiteral("EN");
         t.Categoria1(QStringLiteral("SOLICITA_NUMERO_RECEPCAO = 1"));
         c.InsereRecepcao(50, 0);
     }},
    {"categoria que pede recepção", "marcada que Solicita Recepção , porém não existe recepção para esta nota.\n"
                                    "Informe uma Recepção!",
     [](RecusaTest& t, data::Query&, DetalheDeTeste&) {
         t.Categoria1(QStringLiteral("SOLICITA_NUMERO_RECEPCAO = 1"));
     }},
    {"objeto de custo fora da conta", "Objeto de Custo não permitido para esta Conta Contábil!",
     [](RecusaTest&, data::Query& q, DetalheDeTeste& d) {
         d.planoContasUnificado = 1;
         d.conta = ContaContabilEmpenho{1, 1, 2};
         Campo(q, u"CODIGO_OBJETO_CUSTO", 20);
     }},
    {"conta contábil com filhas", "Conta Contábil inválida, não pertencente á empresa",
     [](RecusaTest& t, data::Query& q, DetalheDeTeste& d) {
         d.planoContasUnificado = 1;
         t.Exec(QStringLiteral("INSERT INTO VORNA_GER.EMPENHO (CODIGO_EMPENHO, DESCRICAO, "
                                                         "ATIVO, TIPO_EMPENHO_FINANCEIRO) VALUES (31, 'CUSTOS', 1, 1)"));
         Campo(q, u"CODIGO_EMPENHO", 31);
     }},
    {"complemento de devolução sem origem", "é do tipo \"Nota de Complemento\" e necessita da NF de Origem. \n"
                                            "A NF informada (5555-9) não existe.",
     [](RecusaTest& t, data::Query&, DetalheDeTeste&) {
         auto& c = t;
         c.Exec(QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET DEVOLUCAO = 1, NOTA_COMPLEMENTO = 1 "
                               "WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 4"));
         c.EditaNotaFechada(QStringLiteral("4"), QStringLiteral(", NOTA_COMPLEMENTO, SERIE_COMPLEMENTO"),
                            QStringLiteral(", 5555, '9'"));
         Campo(c.Q(), u"CODIGO_CLIENTE", 501);
         Campo(c.Q(), u"CODIGO_FORNECEDOR", QVariant());
     }},
    {"categoria sem ordem de compra de animais", "exige que seja informada ao menos uma ordem de compra de animais!!",
     [](RecusaTest& t, data::Query&, DetalheDeTeste& d) {
         d.validaOrdemAnimais = true;
         t.Categoria1(QStringLiteral("EXIGE_ORDEM_COMPRA_ANIMAIS = 1"));
     }},
    {"valor total negativo", "O valor total não pode ser negativo!",
     [](RecusaTest&, data::Query& q, DetalheDeTeste&) { Campo(q, u"DESCONTOS", 100.01); }},
    {"timbrado desconhecido", "Número Timbrado inválido ou não cadastrado!",
     [](RecusaTest& t, data::Query& q, DetalheDeTeste&) {
         t.nota.CodigoPaisEmpresa = 5860;
         Campo(q, u"NUMERO_TIMBRADO", QStringLiteral("12345678"));
     }},
    {"contrato sem vencimento da parcela", "A data de entrada da nota não pode ser maior que a data de vencimento",
     [](RecusaTest&, data::Query& q, DetalheDeTeste& d) {
         d.contratoDespesa = 1;
         Campo(q, u"ID_CONTRATO", 1);
     }},
    {"categoria sem permissão do usuário", "Usuário não possui permissão para a Categoria escolhida!",
     [](RecusaTest& t, data::Query& q, DetalheDeTeste&) {
         t.Categoria1(QStringLiteral("UTILIZA_PERMISSAO_USUARIO = 1"));
         (void)q;
     }},
    {"emissão depois da recepção física", "A Data Emissão da Nota está maior que a Data da Recepção Física das "
                                          "mercadorias! Recepção Física no. 51",
     [](RecusaTest& t, data::Query&, DetalheDeTeste&) {
         auto& c = t;
         t.Categoria1(QStringLiteral("POSSUI_RECEPCAO_FISICA = 1"));
         c.InsereRecepcao(51, 5);
     }},
    {"conhecimento sem município de origem", "Para os Modelos Documento 57, 63 e 67 é obrigatório informar o campo "
                                             "Município Origem",
     [](RecusaTest&, data::Query& q, DetalheDeTeste&) { Campo(q, u"CODIGO_MODELO_DOCUMENTO", QStringLiteral("57")); }},
    {"conhecimento sem município de destino", "Para os Modelos Documento 57, 63 e 67 é obrigatório informar o campo "
                                              "Município Destino",
     [](RecusaTest&, data::Query& q, DetalheDeTeste&) {
         Campo(q, u"CODIGO_MODELO_DOCUMENTO", QStringLiteral("67"));
         Campo(q, u"ORIGEM_FRETE", 4202404);
     }},
    {"distribuição sem patrimônio", "Na Distribuição Financeira, o Patrimônio não foi informado!\nPor favor, verifique!",
     [](RecusaTest& t, data::Query&, DetalheDeTeste&) {
         auto& c = t;
         c.EditaNotaFechada(QStringLiteral("6"));
         c.Exec(QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET ATIVA = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 6"));
         c.Exec(QStringLiteral("INSERT INTO VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, "
                               "SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_OBJETO_CUSTO, VALOR) "
                               "VALUES (1, 1, 900, 10, 50)"));
     }},
    {"combustível sem leitura da frota", "Favor informar em Frotas - Quantidade e KM Atual !\nPor favor, verifique!",
     [](RecusaTest& t, data::Query&, DetalheDeTeste&) {
         auto& c = t;
         c.EditaNotaFechada(QStringLiteral("6"));
         c.Exec(QStringLiteral("UPDATE VORNA_MAT.CATEGORIA_NOTA_ENTRADA SET ATIVA = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 6"));
         c.Exec(QStringLiteral("UPDATE VORNA_MAT.MATERIAL SET CODIGO_GRUPO = 40, CODIGO_FAMILIA = 401 "
                               "WHERE CODIGO_MATERIAL = 3001"));
         c.Exec(QStringLiteral("INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                               "CODIGO_MATERIAL, QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL) VALUES (900, 900, 3001, 10, 5, 50)"));
         c.Exec(QStringLiteral("INSERT INTO VORNA_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, "
                               "SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_OBJETO_CUSTO, VALOR, ID_BEM, "
                               "QUANTIDADE_COMBUSTIVEL, KM_ATUAL) VALUES (1, 900, 900, 10, 50, 7, 10, 0)"));
     }},
};

TEST_P(RecusaTest, ShowsItsMessageAndLeavesTheRowAsTyped)
{
    const Caso& caso = GetParam();
    InsereNotaValida();
    caso.prepara(*this, Q(), detalhe);
    const data::DataSetState estado = Q().State();
    const double valorTotal = Q().FieldByName(u"VALOR_TOTAL").AsFloat();
    dialogs.Expect(QString::fromUtf8(caso.mensagem));
    Q().Post();
    dialogs.VerifyDone();
    EXPECT_EQ(Q().State(), estado) << "the post was refused";
    EXPECT_EQ(Q().FieldByName(u"VALOR_TOTAL").AsFloat(), valorTotal);
    EXPECT_FALSE(Q().UpdatesPending()) << "nothing waits to be written";
}

void PrintTo(const Caso& caso, std::ostream* os)
{
    *os << caso.nome;
}

std::string NomeDoCaso(const ::testing::TestParamInfo<Caso>& info)
{
    std::string nome;
    for (const char c : std::string(info.param.nome))
        nome += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return std::to_string(info.index) + "_" + nome;
}

INSTANTIATE_TEST_SUITE_P(Verificacoes, RecusaTest, ::testing::ValuesIn(kRecusas), NomeDoCaso);

} // namespace
} // namespace ne::entry_invoice::testing
