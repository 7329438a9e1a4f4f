#include "payables/payment_methods/regras_tela.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace ne::payments {
namespace {

// The last value the rules write into `coluna`; nothing when they leave it.
std::optional<QVariant> Valor(const std::vector<Atribuicao>& valores, const char* coluna)
{
    std::optional<QVariant> valor;
    for (const Atribuicao& a : valores)
        if (a.coluna == QLatin1String(coluna))
            valor = a.valor;
    return valor;
}

EntradaTela Entrada(int banco, const char* modalidade, bool inserindo = false, const char* leiaute = "CNAB 240")
{
    EntradaTela e;
    e.banco = banco;
    e.modalidade = QString::fromLatin1(modalidade);
    e.inserindo = inserindo;
    e.leiautePagfor = QString::fromLatin1(leiaute);
    return e;
}

TEST(RegrasTela, SubTabAndPayeePanelsPerBankAndKind)
{
    using enum SubAba;
    struct Caso {
        EntradaTela entrada;
        QString aba;
        std::optional<SubAba> subAba;
        bool favorecido, dadosFavorecido, grade;
    } casos[] = {
        {Entrada(1, "01"), "TabBrasil", Credito, true, true, false},
        {Entrada(1, "31"), "TabBrasil", Boleto, true, true, true},
        {Entrada(1, "16"), "TabBrasil", Tributo, false, false, false},
        {Entrada(33, "11"), "TabSantander", ContasCodigoBarras, true, true, true},
        {Entrada(33, "25"), "TabSantander", Ipva, false, false, false},
        {Entrada(341, "13"), "TabItau", Boleto, true, true, true},
        {Entrada(341, "17"), "TabItau", Tributo, true, false, false},
        {Entrada(341, "45"), "TabItau", Pix, true, true, false},
        {Entrada(237, "11"), "TabBradescoCNAB240", ContasCodigoBarras, true, true, false},
        {Entrada(237, "47"), "TabBradescoCNAB240", Pix, true, true, false},
        {Entrada(237, "02", false, ""), "TabBradesco", ChequeOp, true, true, false},
        {Entrada(237, "31", false, "PAGFOR"), "TabBradesco", Boleto, true, true, true},
        {Entrada(356, "26"), "TabReal", Ipva, false, false, false},
        {Entrada(409, "07"), "TabUnibanco", Tributo, true, false, false},
        {Entrada(745, "081"), "TabCitibank", Boleto, true, true, true},
        {Entrada(41, "45"), "tabBanrisul", Credito, true, true, false},
        {Entrada(41, "20"), "tabBanrisul", Boleto, true, true, true},
        {Entrada(756, "11"), "TbSSicoob", ContasCodigoBarras, true, true, false},
        {Entrada(748, "17"), "TabSicredi", Tributo, false, false, false},
        {Entrada(637, "47"), "tabSofisa", Pix, true, true, false},
        {Entrada(422, "COB"), "tabSafra", Boleto, true, true, true},
        // Codes are compared whole: "1" is no kind of any bank, although
        // "01" and "10" contain it.
        {Entrada(756, "1"), "TbSSicoob", std::nullopt, true, true, false},
        {Entrada(1, "99"), "TabBrasil", std::nullopt, true, true, false},
        {Entrada(399, "01"), "TabHSBC", Credito, true, true, false},
        {Entrada(399, "31"), "TabHSBC", Boleto, true, true, true},
        {Entrada(399, ""), "TabHSBC", std::nullopt, true, true, false},
        {Entrada(104, "01"), "", std::nullopt, true, true, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.entrada.banco).arg(c.entrada.modalidade).toStdString());
        const Tela tela = RegrasTela(c.entrada);
        EXPECT_EQ(tela.abaBanco, c.aba);
        EXPECT_EQ(tela.subAba, c.subAba);
        EXPECT_EQ(tela.favorecidoVisivel, c.favorecido);
        EXPECT_EQ(tela.dadosFavorecidoVisiveis, c.dadosFavorecido);
        EXPECT_EQ(tela.gradeBoleto, c.grade);
    }
}

// The slip sub-tab's caption: Sicredi's and Bradesco's older layout name it
// their own way, Safra's settlement too; the others keep the usual caption.
TEST(RegrasTela, SlipSubTabCaptionPerBank)
{
    const struct {
        EntradaTela entrada;
        const char* legenda;  // empty: the usual caption
    } casos[] = {
        {Entrada(748, "30"), "Liquidação de Títulos Sicredi"},
        {Entrada(237, "31", false, "PAGFOR"), "Título de Terceiro"},
        {Entrada(237, "31"), ""},
        {Entrada(422, "COB"), "Liquidação de cobrança"},
        {Entrada(756, "30"), ""},
        {Entrada(1, "31"), ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.entrada.banco).arg(c.entrada.modalidade).toStdString());
        const Tela t = RegrasTela(c.entrada);
        EXPECT_EQ(t.subAba, SubAba::Boleto);
        EXPECT_EQ(t.legendaSubAba, QString::fromUtf8(c.legenda));
    }
}

// The tax fields each kind asks for, by bank, with the exercise's caption.
TEST(RegrasTela, TaxFieldsAndExerciseCaptionPerKind)
{
    struct Caso {
        EntradaTela entrada;
        const char* campos;  // exercise, instalment, revenue, other entities, state registration, active debt
        const char* legenda;
    } casos[] = {
        {Entrada(1, "17"), "V--V--", "Exercício (MMAAAA)"},
        {Entrada(1, "21"), "V---V-", "Exercício (MMAAAA) / N° Parcela"},
        {Entrada(1, "22"), "VV-VVV", "Exercício (MMAAAA)"},
        {Entrada(33, "18"), "V-VV--", "Exercício (\"DDMMAAAA\")"},
        {Entrada(33, "24"), "VV--VV", "Exercício (\"MMAAAA\")"},
        {Entrada(356, "16"), "V--V--", "Exercício (\"DDMMAAAA\")"},
        {Entrada(341, "22"), "VV--VV", "Exercício (MMAAAA)"},
        {Entrada(409, "05"), "V-VV--", "Exercício (AAAAMMDD)"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.entrada.banco);
        SCOPED_TRACE(c.entrada.modalidade.toStdString());
        const Tela t = RegrasTela(c.entrada);
        ASSERT_TRUE(t.paineisTributo);
        const Tela::PaineisTributo& p = *t.paineisTributo;
        const bool campos[] = {p.exercicio, p.parcela, p.receita, p.outrasEntidades, p.inscricaoEstadual, p.dividaAtiva};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(campos[i], c.campos[i] == 'V') << i;
        EXPECT_EQ(t.legendaExercicio, QString::fromUtf8(c.legenda));
    }
    // Only Itaú's and Bradesco's federal tax (16) takes the INSS payment code
    // and only their tax 22 the fees.
    EXPECT_TRUE(RegrasTela(Entrada(237, "16")).paineisTributo->codigoPagamento);
    EXPECT_FALSE(RegrasTela(Entrada(341, "17")).paineisTributo->codigoPagamento);
    EXPECT_TRUE(RegrasTela(Entrada(341, "22")).paineisTributo->honorario);
    // Banrisul, Sofisa, Sicoob and Sicredi ask for the reference number and
    // the payment code of the federal tax (16) only; 18 writes the day too.
    for (const int banco : {41, 637, 756, 748})
        for (const char* modalidade : {"16", "17", "18"}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(banco).arg(QLatin1String(modalidade)).toStdString());
            const Tela t = RegrasTela(Entrada(banco, modalidade));
            ASSERT_TRUE(t.paineisTributo);
            const bool federal = QByteArray(modalidade) == "16";
            EXPECT_EQ(t.paineisTributo->referenciaVisivel, federal);
            EXPECT_EQ(t.paineisTributo->codigoPagamento, federal);
            EXPECT_FALSE(t.favorecidoVisivel);
            EXPECT_EQ(t.legendaExercicio, QByteArray(modalidade) == "17" ? QStringLiteral("Exercício (MMAAAA)")
                                                                       : QStringLiteral("Exercício (DDMMAAAA)"));
        }
    // Santander shows the payable's remark beside its credits only.
    EXPECT_TRUE(RegrasTela(Entrada(33, "03")).painelObservacao);
    EXPECT_FALSE(RegrasTela(Entrada(33, "35")).painelObservacao);
    EXPECT_FALSE(RegrasTela(Entrada(1, "01")).painelObservacao);
}

TEST(RegrasTela, FgtsCollectionSlipAlsoShowsTheTaxSubTab)
{
    EntradaTela e = Entrada(1, "11");
    Tela semFgts = RegrasTela(e);
    EXPECT_EQ(semFgts.subAbasVisiveis, std::set<SubAba>{SubAba::Boleto});
    EXPECT_EQ(Valor(semFgts.valores, "FINALIDADE_DOC"), QVariant(QStringLiteral("98")));
    e.pagamentoFgts = true;
    Tela comFgts = RegrasTela(e);
    EXPECT_EQ(comFgts.subAbasVisiveis, (std::set<SubAba>{SubAba::Boleto, SubAba::Tributo}));
    EXPECT_TRUE(comFgts.painelFgts);
    EXPECT_FALSE(Valor(comFgts.valores, "FINALIDADE_DOC"));
}

TEST(RegrasTela, PixFieldsAndClearingChambers)
{
    const Tela chave = RegrasTela(Entrada(237, "45"));
    EXPECT_TRUE(chave.chavePixEditavel);
    EXPECT_FALSE(chave.qrCodePixEditavel);
    EXPECT_EQ(Valor(chave.valores, "FINALIDADE_DOC"), QVariant(QStringLiteral("01")));
    const Tela qr = RegrasTela(Entrada(341, "47"));
    EXPECT_FALSE(qr.chavePixEditavel);
    EXPECT_TRUE(qr.qrCodePixEditavel);
    EXPECT_EQ(Valor(qr.valores, "FINALIDADE_DOC"), QVariant(QStringLiteral("20")));

    struct Caso {
        EntradaTela entrada;
        std::optional<QVariant> compensacao;
        bool editavel;
    } casos[] = {
        {Entrada(41, "05"), QVariant(QStringLiteral("700")), false},
        {Entrada(41, "41"), QVariant(QStringLiteral("018")), false},
        {Entrada(41, "45"), QVariant(QStringLiteral("009")), false},
        {Entrada(41, "10"), std::nullopt, true},
        {Entrada(756, "03"), QVariant(QStringLiteral("700")), false},
        {Entrada(756, "01"), QVariant(), true},
        {Entrada(422, "DOC"), QVariant(QStringLiteral("01")), false},
        {Entrada(422, "TED"), QVariant(QStringLiteral("02")), false},
        {Entrada(422, "CC"), QVariant(QStringLiteral("03")), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.entrada.banco).arg(c.entrada.modalidade).toStdString());
        const Tela tela = RegrasTela(c.entrada);
        EXPECT_EQ(Valor(tela.valores, "CODIGO_COMPENSACAO"), c.compensacao);
        EXPECT_EQ(tela.camaraCompensacaoEditavel, c.editavel);
    }
}

TEST(RegrasTela, NewRowDefaultsRunOncePerKindSoATypedBarCodeStays)
{
    EntradaTela e = Entrada(756, "30", true);
    const Tela primeira = RegrasTela(e);
    EXPECT_EQ(Valor(primeira.valores, "CODIGO_BARRA_BOLETO"), QVariant());
    EXPECT_EQ(Valor(primeira.valores, "FINALIDADE_DOC"), QVariant(QStringLiteral("3")));
    EXPECT_EQ(primeira.modalidadeAplicada, u"30");

    // The screen is refreshed (FGTS box, bank tab) for the same kind.
    e.modalidadeAnterior = primeira.modalidadeAplicada;
    const Tela atualizada = RegrasTela(e);
    EXPECT_FALSE(Valor(atualizada.valores, "CODIGO_BARRA_BOLETO"));
    EXPECT_EQ(atualizada.subAba, SubAba::Boleto);

    // Another kind clears what belongs to the slip, and the slip type when
    // coming from outside the credit kinds.
    e.modalidade = QStringLiteral("01");
    const Tela credito = RegrasTela(e);
    EXPECT_EQ(Valor(credito.valores, "CODIGO_BARRA_BOLETO"), QVariant());
    EXPECT_EQ(Valor(credito.valores, "ID_TIPO_CODBAR"), QVariant());
    EXPECT_EQ(Valor(credito.valores, "FINALIDADE_DOC"), QVariant(QStringLiteral("20")));

    // An existing row gets no defaults at all.
    EXPECT_FALSE(Valor(RegrasTela(Entrada(756, "30")).valores, "CODIGO_BARRA_BOLETO"));

    // Banrisul's credit only proposes the purposes and service type: a row
    // that has them keeps them; Sicoob's writes them whatever the row holds.
    for (const int banco : {41, 756}) {
        SCOPED_TRACE(banco);
        const Tela t = RegrasTela(Entrada(banco, "01", true));
        for (const auto& [coluna, valor] : {std::pair{"FINALIDADE_TED", "5"}, {"FINALIDADE_DOC", "20"},
                                            {"COMP_TIPO_SERVICO", "01"}}) {
            const Atribuicao* ultima = nullptr;
            for (const Atribuicao& a : t.valores)
                if (a.coluna == QLatin1String(coluna))
                    ultima = &a;
            ASSERT_NE(ultima, nullptr) << coluna;
            EXPECT_EQ(ultima->valor, QVariant(QString::fromLatin1(valor))) << coluna;
            EXPECT_EQ(AtribuicaoAplicavel(*ultima, QStringLiteral("10")), banco != 41) << coluna;
            EXPECT_TRUE(AtribuicaoAplicavel(*ultima, QVariant())) << coluna;
        }
    }
    // A new Banrisul row leaves a PIX's key type behind; the PIX keeps it.
    EXPECT_EQ(Valor(RegrasTela(Entrada(41, "01", true)).valores, "TIPO_CHAVE"), QVariant());
    EXPECT_FALSE(Valor(RegrasTela(Entrada(41, "45", true)).valores, "TIPO_CHAVE"));
    EXPECT_EQ(Valor(RegrasTela(Entrada(41, "45", true)).valores, "CODIGO_COMPENSACAO"), QVariant(QStringLiteral("009")));
}

TEST(FormasLancamento, ChoosingAKindWritesItsCodeAndDefaults)
{
    struct Caso {
        int banco;
        const char* leiaute;
        int indice;
        bool inserindo;
        const char* coluna;
        std::optional<QVariant> valor;
    } casos[] = {
        {1, "", 3, false, "FINALIDADE_DOC", QVariant(QStringLiteral("30"))},
        {1, "", 4, false, "FINALIDADE_DOC", std::nullopt},
        {1, "", 4, true, "FINALIDADE_DOC", QVariant(QStringLiteral("20"))},
        {1, "", 11, true, "CODIGO_RECEITA_TRIBUTO", QVariant(QStringLiteral("6106"))},
        {237, "CNAB 240", 31, false, "MODALIDADE_PAGAMENTO", QVariant(QStringLiteral("25"))},
        {237, "CNAB 240", 12, false, "MODALIDADE_PAGAMENTO", QVariant(QStringLiteral("30"))},
        {237, "CNAB 240", 18, false, "CODIGO_BANCO_FORNECEDOR", QVariant()},
        {745, "", 2, false, "CODIGO_FILIAL", std::nullopt},
        {745, "", 0, false, "CODIGO_FILIAL", QVariant()},
        {33, "", 0, false, "CODIGO_COMPENSACAO", QVariant(QStringLiteral("000"))},
        {341, "", 21, false, "DESCRICAO_MODALIDADE", QVariant(QStringLiteral("PIX TRANSFERÊNCIA"))},
        // Bradesco PAGFOR: a TED CIP starts as another holder's only on a new row.
        {237, "CNAB 400", 4, true, "CAMPO_LIVRE", QVariant(QStringLiteral("C"))},
        {237, "CNAB 400", 4, false, "CAMPO_LIVRE", std::nullopt},
        {237, "CNAB 400", 6, false, "MODALIDADE_PAGAMENTO", QVariant(QStringLiteral("31"))},
        // Banco Real: taxes and the authenticated payment have no payee; the
        // collection slip and the slips keep theirs.
        {356, "", 5, false, "RAZAO_SOCIAL_FAVORECIDO", QVariant()},
        {356, "", 8, false, "TIPO_PESSOA_FAVORECIDO", QVariant()},
        {356, "", 4, false, "RAZAO_SOCIAL_FAVORECIDO", std::nullopt},
        {356, "", 15, false, "RAZAO_SOCIAL_FAVORECIDO", std::nullopt},
        {356, "", 4, true, "FINALIDADE_DOC", QVariant(QStringLiteral("22"))},
        {356, "", 14, false, "NUMERO_PARCELA_NOTIFICACAO", QVariant(QStringLiteral("5"))},
        {399, "", 5, false, "FINALIDADE_DOC", QVariant(QStringLiteral("95"))},
        {399, "", 3, false, "TIPO_CONTA", QVariant(2)},
        {399, "", 1, true, "TIPO_CONTA", std::nullopt},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 #%2 %3").arg(c.banco).arg(c.indice).arg(QLatin1String(c.coluna)).toStdString());
        EXPECT_EQ(Valor(AtribuicoesFormaLancamento(c.banco, QString::fromLatin1(c.leiaute), c.indice, c.inserindo),
                        c.coluna),
                  c.valor);
    }
    EXPECT_TRUE(FormasLancamento(41, {}).empty());
    // HSBC's blank last line chooses nothing.
    EXPECT_TRUE(AtribuicoesFormaLancamento(399, {}, 8, true).empty());
    EXPECT_TRUE(FormasLancamentoDoBanco(41));
    EXPECT_TRUE(AtribuicoesFormaLancamento(1, {}, 16, true).empty());
}

TEST(FormasLancamento, HsbcProposesItsOwnBankWithoutOverwritingTheUsers)
{
    auto bancoFornecedor = [](int indice) {
        for (const Atribuicao& a : AtribuicoesFormaLancamento(399, {}, indice, true))
            if (a.coluna == u"CODIGO_BANCO_FORNECEDOR")
                return a;
        return Atribuicao{};
    };
    const Atribuicao credito = bancoFornecedor(0);
    EXPECT_EQ(credito.valor.toInt(), 399);
    EXPECT_TRUE(AtribuicaoAplicavel(credito, QVariant()));
    EXPECT_FALSE(AtribuicaoAplicavel(credito, QVariant(237)));
    // Another bank's slip: HSBC as the issuer is taken out, any other stays.
    const Atribuicao outros = bancoFornecedor(7);
    EXPECT_TRUE(outros.valor.isNull());
    EXPECT_TRUE(AtribuicaoAplicavel(outros, QVariant(399.0)));
    EXPECT_FALSE(AtribuicaoAplicavel(outros, QVariant(237)));
    EXPECT_FALSE(AtribuicaoAplicavel(outros, QVariant()));
}

TEST(RegrasTela, BancoRealCollectionSlipPurposeFollowsTheFgtsBox)
{
    EntradaTela e = Entrada(356, "11", true);
    EXPECT_EQ(Valor(RegrasTela(e).valores, "FINALIDADE_DOC"), QVariant(QStringLiteral("98")));
    e.pagamentoFgts = true;
    EXPECT_FALSE(Valor(RegrasTela(e).valores, "FINALIDADE_DOC"));
}

TEST(RegrasTela, PagforAndHsbcCreditFields)
{
    const Tela ted = RegrasTela(Entrada(237, "07", true, "CNAB 400"));
    EXPECT_FALSE(ted.valorEditavel);
    EXPECT_TRUE(ted.horaConsultaVisivel);
    EXPECT_TRUE(ted.painelDocTed);
    EXPECT_EQ(ted.legendaSubAba, u"TED CIP");
    const Tela credito = RegrasTela(Entrada(237, "01", true, "CNAB 400"));
    EXPECT_TRUE(credito.tipoDocumentoVisivel);
    EXPECT_FALSE(credito.horaConsultaVisivel);
    // Defaults of a kind are the kind's, not the screen's: a refresh of a
    // new row writes no document kind over the user's.
    EXPECT_FALSE(Valor(credito.valores, "TIPO_DOCUMENTO"));

    const Tela poupanca = RegrasTela(Entrada(399, "05"));
    EXPECT_FALSE(poupanca.agenciaFornecedorEditavel);
    EXPECT_TRUE(poupanca.contaFornecedorEditavel);
    const Tela tributos = RegrasTela(Entrada(399, "34"));
    EXPECT_TRUE(tributos.painelInss);
    EXPECT_FALSE(tributos.finalidadeEditavel);
    EXPECT_EQ(tributos.legendaSubAba, u"Arrecadação de Tributos Federeais");
}

// The rules a bank sets, by name, in the order of the record.
QString Ligadas(const RegrasBanco& r)
{
    const std::pair<const char*, bool> regras[] = {
        {"antesDoCodigo", r.bancoAntesDoCodigo},
        {"verificaAoSair", r.codigoVerificadoAoSair},
        {"finalidadeDoc", r.finalidadeDocPeloTipoConta},
        {"citibank", r.painelCitibank},
        {"camaraPix", r.camaraDefinePix},
        {"dpvat", r.ipvaDpvat},
        {"parcelas", r.ipvaParcelas},
        {"renavam", r.ipvaNovoRenavam},
        {"pixCadastro", r.pixNoCadastroFornecedor},
        {"chaveFornecedor", r.chavePixDoFornecedor},
        {"valorDocumento", r.valorDocumentoDoCodigo},
        {"pixTransferencia", r.pixSomenteTransferencia},
        {"verificaPix", r.verificaPix},
        {"tipoConta", r.pixExigeTipoConta},
        {"semCodigoBarra", r.codigoBarraSomenteBoleto},
        {"tributoCodigo", r.tributoExigeCodigo},
    };
    QStringList nomes;
    for (const auto& [nome, ligada] : regras)
        if (ligada)
            nomes << QString::fromLatin1(nome);
    if (r.bancoDoFornecedor)
        nomes << QStringLiteral("fornecedor=%1").arg(*r.bancoDoFornecedor);
    return nomes.join(u' ');
}

TEST(RegrasTela, HandlerRulesPerBankLayoutAndKind)
{
    struct Caso {
        int banco;
        const char* leiaute;
        const char* modalidade;
        const char* regras;
    } casos[] = {
        {1, "", "31", "verificaAoSair"},
        {1, "", "01", ""},
        {33, "", "01", "renavam valorDocumento semCodigoBarra fornecedor=33"},
        {33, "", "11", "verificaAoSair renavam valorDocumento"},
        {33, "", "25", "renavam valorDocumento semCodigoBarra"},
        {41, "", "45", "antesDoCodigo camaraPix pixCadastro pixTransferencia"},
        {41, "", "20", "antesDoCodigo camaraPix pixTransferencia"},
        {237, "CNAB 240", "45", "dpvat parcelas pixCadastro chaveFornecedor verificaPix tipoConta tributoCodigo"},
        {237, "CNAB 240", "19", "verificaAoSair dpvat parcelas tipoConta tributoCodigo"},
        {237, "CNAB 400", "45", "dpvat parcelas pixCadastro verificaPix tipoConta"},
        {237, "CNAB 400", "19", "dpvat parcelas tipoConta"},
        {237, "PAGFOR", "31", "verificaAoSair dpvat parcelas tipoConta"},
        {341, "", "45", "dpvat parcelas pixCadastro chaveFornecedor verificaPix"},
        {341, "", "47", "dpvat parcelas pixCadastro verificaPix"},
        {341, "", "28", "verificaAoSair dpvat parcelas"},
        {356, "", "26", "parcelas"},
        {399, "", "31", "verificaAoSair finalidadeDoc"},
        {399, "", "30", "finalidadeDoc"},
        {422, "", "COB", "antesDoCodigo verificaAoSair camaraPix"},
        {637, "", "47", "antesDoCodigo pixCadastro"},
        {745, "", "30", "verificaAoSair citibank"},
        {748, "", "31", "antesDoCodigo verificaAoSair"},
        {756, "", "11", "antesDoCodigo tributoCodigo"},
        // Kinds are whole codes: "4" is not "45".
        {341, "", "4", "dpvat parcelas"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(Ligadas(RegrasDoBanco(c.banco, QString::fromLatin1(c.leiaute), QString::fromLatin1(c.modalidade))),
                  QString::fromLatin1(c.regras))
            << c.banco << " " << c.leiaute << " " << c.modalidade;
}

} // namespace
} // namespace ne::payments
