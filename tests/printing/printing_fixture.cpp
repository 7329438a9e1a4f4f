#include "printing_fixture.h"

#include "core/data_module.h"
#include "core/entry_points.h"

#include "platform/data/database.h"
#include "platform/ui/application.h"
#include "support/test_paths.h"

#include <QFile>
#include <QRegularExpression>

#include <map>

extern "C" {
void NE_ErrosAoChamador(bool devolve);
const char* NE_UltimoErro();
void ex_imprime_nota_entrada_marqueb(QObject*, void*, double);
void ex_imprime_nota_entrada_marqueb_eastmere(QObject*, void*, double);
void ex_imprime_nota_entrada_marqueb_northbay(QObject*, void*, double);
void ex_imprime_nota_entrada_hastmerCP(QObject*, void*, double);
void ex_imprime_nota_entrada_tevrin(QObject*, void*, double);
void ex_ImpressaoNotaEntradaTolvarine(QObject*, void*, double);
void ex_imprime_nota_entrada_krennal(QObject*, void*, double);
void ex_imprime_nota_entrada_pandrel(QObject*, void*, double);
void ex_imprime_nota_entrada_dulvano(QObject*, void*, double);
void ex_ImprimeNotaEntradaOstiva(QObject*, void*, double);
void ex_imprime_nota_entrada_marqueb_continuo(QObject*, void*, double);
void ex_imprime_nota_entrada_marqueb_southvale(QObject*, void*, double);
void ex_imprime_nota_entrada_marqueb_westfold(QObject*, void*, double);
void ex_ImpressaoNotaEntradaGrelvinport(QObject*, void*, double);
void ex_imprime_nota_entrada_fenwarth(QObject*, void*, double);
void ex_ImprimeNotaEntradaFenwarthNovo(QObject*, void*, double);
void ex_imprime_nota_entrada_lumbrask(QObject*, void*, double);
void ex_imprime_nota_entrada_solbrek(QObject*, void*, double);
}

namespace ne::test {

namespace {
// An empty text is stored as no value, as the invoice screen saves it.
QVariant TextoOuNulo(const QString& texto)
{
    return texto.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(texto);
}
} // namespace

PrintExport ExportDe(const QString& nome)
{
    static const std::map<QString, PrintExport> exportacoes = {
        {QStringLiteral("ex_imprime_nota_entrada_marqueb"), &ex_imprime_nota_entrada_marqueb},
        {QStringLiteral("ex_imprime_nota_entrada_marqueb_eastmere"), &ex_imprime_nota_entrada_marqueb_eastmere},
        {QStringLiteral("ex_imprime_nota_entrada_marqueb_northbay"), &ex_imprime_nota_entrada_marqueb_northbay},
        {QStringLiteral("ex_imprime_nota_entrada_hastmerCP"), &ex_imprime_nota_entrada_hastmerCP},
        {QStringLiteral("ex_imprime_nota_entrada_tevrin"), &ex_imprime_nota_entrada_tevrin},
        {QStringLiteral("ex_ImpressaoNotaEntradaTolvarine"), &ex_ImpressaoNotaEntradaTolvarine},
        {QStringLiteral("ex_imprime_nota_entrada_krennal"), &ex_imprime_nota_entrada_krennal},
        {QStringLiteral("ex_imprime_nota_entrada_pandrel"), &ex_imprime_nota_entrada_pandrel},
        {QStringLiteral("ex_imprime_nota_entrada_dulvano"), &ex_imprime_nota_entrada_dulvano},
        {QStringLiteral("ex_ImprimeNotaEntradaOstiva"), &ex_ImprimeNotaEntradaOstiva},
        {QStringLiteral("ex_imprime_nota_entrada_marqueb_continuo"), &ex_imprime_nota_entrada_marqueb_continuo},
        {QStringLiteral("ex_imprime_nota_entrada_marqueb_southvale"), &ex_imprime_nota_entrada_marqueb_southvale},
        {QStringLiteral("ex_imprime_nota_entrada_marqueb_westfold"), &ex_imprime_nota_entrada_marqueb_westfold},
        {QStringLiteral("ex_ImpressaoNotaEntradaGrelvinport"), &ex_ImpressaoNotaEntradaGrelvinport},
        {QStringLiteral("ex_imprime_nota_entrada_fenwarth"), &ex_imprime_nota_entrada_fenwarth},
        {QStringLiteral("ex_ImprimeNotaEntradaFenwarthNovo"), &ex_ImprimeNotaEntradaFenwarthNovo},
        {QStringLiteral("ex_imprime_nota_entrada_lumbrask"), &ex_imprime_nota_entrada_lumbrask},
        {QStringLiteral("ex_imprime_nota_entrada_solbrek"), &ex_imprime_nota_entrada_solbrek},
    };
    return exportacoes.at(nome);
}

void PrintingTest::SetUp()
{
    ui::App();
    core::InicializaModulo();
    core::SincronizaBanco(&host.Conn());
    NE_ErrosAoChamador(true);
    motor.PrintToPrinter = false;
    motor.OnError = [this](const QString& mensagem) { errosDoMotor << mensagem; };
    motor.PreviewHandler = [this](const std::vector<report::PageModel>& paginas) {
        paginasVisualizadas += static_cast<int>(paginas.size());
    };
    // The partner, client and carrier of the test invoices.
    Executa(QStringLiteral(R"(INSERT INTO VORNA_VEN.ENTIDADE (ID_ENTIDADE, CODIGO_ENTIDADE, NOME, TIPO_ENTIDADE, ATIVA,
        CPF_CNPJ, RG_INSCRICAO, ENDERECO, NUMERO, BAIRRO, CEP, CIDADE, UF, FONE)
        VALUES (801, 801, 'Frigorífico Teste Ltda', 'J', 1, '98.765.432/0001-10', '2540001', 'Rua A', '10',
        'Centro', '89800-000', 'CHAPECÓ', 'SC', '4933330000'))"));
    Executa(QStringLiteral("INSERT INTO VORNA_MAT.FORNECEDOR (CODIGO_FORNECEDOR, RAZAO_SOCIAL, ID_ENTIDADE) "
                           "VALUES (801, 'Frigorífico Teste Ltda', 801)"));
    Executa(QStringLiteral(R"(INSERT INTO VORNA_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, CGC, UF, CEP, ID_ENTIDADE,
        ENDERECO, NUMERO, BAIRRO, CIDADE, FONE, INSCRICAO_ESTADUAL)
        VALUES (801, 'Cliente Teste Ltda', '11222333000181', 'SC', '89801-000', 801, 'Av B', '20', 'Bairro C',
        'CHAPECÓ', '4933331111', '2540002'))"));
    Executa(QStringLiteral(R"(INSERT INTO VORNA_VEN.TRANSPORTADORA (SEQUENCIAL_TRANSPORTADORA, RAZAO_SOCIAL, CGC, UF,
        INSCRICAO_ESTADUAL, ENDERECO, NUMERO, CIDADE, PLACA_VEICULO)
        VALUES (801, 'Transportes Ágil Ltda', '55666777000181', 'SC', '2540003', 'Rua D', '30', 'XANXERÊ',
        'ABC1D23'))"));
    Executa(QStringLiteral("UPDATE VORNA_MAT.MATERIAL SET ID_CLASSIFICACAO_FISCAL = 2 WHERE CODIGO_MATERIAL = 2001"));
    for (int empresa : {4, 5})
        Executa(QStringLiteral("INSERT INTO VORNA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (:EMPRESA, :NOME)"),
                test::Valores({{"EMPRESA", empresa}, {"NOME", QStringLiteral("Marqueb %1").arg(empresa)}}));
    // The caller stands on the invoice, with its client and carrier.
    dono.setProperty("CODIGO_CLIENTE", 801.0);
    dono.setProperty("SEQUENCIAL_TRANSPORTADORA", 801.0);
}

void PrintingTest::TearDown()
{
    NE_ErrosAoChamador(false);
    core::FinalizaModulo();
    ui::App().OnException = nullptr;
}

void PrintingTest::Executa(const QString& sql, data::Params params)
{
    host.Db().ExecSQL(sql, params);
}

void PrintingTest::CriaNota(const NotaDeTeste& nota)
{
    Executa(QStringLiteral(R"(INSERT INTO VORNA_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR,
        CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, ESPECIE, DATA_EMISSAO, DATA_ENTRADA, DESPESAS_ACESSORIAS, VALOR_TOTAL,
        DESCONTOS, TOTAL_PRODUTOS, ORIGEM, VALOR_IPI, FRETE, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_CLIENTE,
        SEQUENCIAL_TRANSPORTADORA, ESPECIE_VOLUMES, PESO_BRUTO, PESO_LIQUIDO, OBSERVACOES, USO_INTERNO)
        VALUES (:CHAVE, 801, :EMPRESA, :NUMERO, '1', 'NF', TO_DATE('02/03/2026', 'DD/MM/YYYY'),
        TO_DATE('04/03/2026', 'DD/MM/YYYY'), 0, 1550, 0, 1500, 'M', 0, 50, 'F', 1, 801, :TRANSPORTADORA, 'CX', 100, 90,
        :OBSERVACOES, :USO_INTERNO))"),
            test::Valores({{"CHAVE", nota.chave},
                           {"EMPRESA", nota.empresa},
                           {"NUMERO", nota.numero},
                           {"TRANSPORTADORA", nota.comTransportadora ? QVariant(801) : QVariant(QMetaType(QMetaType::Int))},
                           {"OBSERVACOES", TextoOuNulo(nota.observacao)},
                           {"USO_INTERNO", TextoOuNulo(nota.usoInterno)}}));
    int sequencia = 0;
    for (const ItemDeTeste& item : nota.itens) {
        ++sequencia;
        Executa(QStringLiteral(R"(INSERT INTO VORNA_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA,
            CODIGO_MATERIAL, QUANTIDADE, QUANTIDADE_UND, UNIDADE_ENTRADA, VALOR_UNITARIO, VALOR_UNITARIO_ITEM,
            VALOR_TOTAL, VALOR_IPI, ICMS, CODIGO_NATUREZA_OPERACAO, CODIGO_SITUACAO_TRIBUTARIA)
            VALUES (:ITEM, :NOTA, :MATERIAL, :QUANTIDADE, :QUANTIDADE_UND, :UNIDADE, :VALOR_UNITARIO,
            :VALOR_UNITARIO_ITEM, :VALOR_TOTAL, 0, :ICMS, '1102', :CST))"),
                test::Valores({{"ITEM", nota.chave * 100 + sequencia},
                               {"NOTA", nota.chave},
                               {"MATERIAL", item.material},
                               {"QUANTIDADE", item.quantidade},
                               {"QUANTIDADE_UND", item.quantidade},
                               {"UNIDADE", item.unidade},
                               {"VALOR_UNITARIO", item.valorUnitario},
                               {"VALOR_UNITARIO_ITEM", item.valorUnitario},
                               {"VALOR_TOTAL", item.valorTotal},
                               {"ICMS", item.icms},
                               {"CST", item.cst}}));
    }
    struct Titulo {
        const char* numero;
        const char* vencimento;
        int valor;
    };
    static constexpr Titulo titulos[] = {{"T-1", "03/04/2026", 775},
                                         {"T-2", "04/05/2026", 775},
                                         {"T-3", "05/06/2026", 10},
                                         {"T-4", "06/07/2026", 10}};
    for (int i = 0; i < nota.titulosTit; ++i)
        Executa(QStringLiteral("INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, SEQUENCIAL_NOTA_ENTRADA, "
                               "NUMERO_TITULO, SEQUENCIAL_ESPECIE_TITULO, DATA_VENCIMENTO, VALOR) "
                               "VALUES (:TITULO, :NOTA, :NUMERO, 1, TO_DATE(:VENCIMENTO, 'DD/MM/YYYY'), :VALOR)"),
                test::Valores({{"TITULO", nota.chave * 10 + i},
                               {"NOTA", nota.chave},
                               {"NUMERO", QString::fromLatin1(titulos[i].numero)},
                               {"VENCIMENTO", QString::fromLatin1(titulos[i].vencimento)},
                               {"VALOR", titulos[i].valor}}));
    // A payable of another species, never on the forms.
    Executa(QStringLiteral("INSERT INTO VORNA_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, SEQUENCIAL_NOTA_ENTRADA, "
                           "NUMERO_TITULO, SEQUENCIAL_ESPECIE_TITULO, DATA_VENCIMENTO, VALOR) "
                           "VALUES (:TITULO, :NOTA, 'A-9', 2, TO_DATE('01/04/2026', 'DD/MM/YYYY'), 99)"),
            test::Valores({{"TITULO", nota.chave * 10 + 9}, {"NOTA", nota.chave}}));
}

QString PrintingTest::UsoInterno(double chave)
{
    data::Params params;
    params.CreateParam(data::ftFloat, QStringLiteral("CHAVE")).SetAsFloat(chave);
    const std::vector<QVariant> row = host.Db().SelectRow(
        QStringLiteral("SELECT USO_INTERNO FROM VORNA_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :CHAVE"), params);
    return row.empty() ? QString() : row.front().toString();
}

const char* UltimoErroDaExportacao()
{
    return NE_UltimoErro();
}

QString PrintingTest::Imprime(const QString& exportacao, double chave)
{
    ExportDe(exportacao)(&dono, &motor, chave);
    return QString::fromUtf8(NE_UltimoErro());
}

QString PrintingTest::Diario() const
{
    return motor.JournalText().replace(QRegularExpression(QStringLiteral("\\|\\d\\d:\\d\\d:\\d\\d\\|")),
                                       QStringLiteral("|HH:MM:SS|"));
}

void PrintingTest::ConfereDiario(const std::vector<const char*>& presentes,
                                 const std::vector<const char*>& ausentes) const
{
    const QString diario = Diario();
    for (const char* presente : presentes)
        EXPECT_TRUE(diario.contains(QString::fromUtf8(presente))) << presente << "\n" << diario.toStdString();
    for (const char* ausente : ausentes)
        EXPECT_FALSE(diario.contains(QString::fromUtf8(ausente))) << ausente << "\n" << diario.toStdString();
    EXPECT_TRUE(errosDoMotor.isEmpty()) << errosDoMotor.join(u'\n').toStdString();
}

QString PrintingTest::Golden(const QString& nome)
{
    QFile file(QString::fromUtf8(ne::testing::SourceDir()) + QStringLiteral("/tests/printing/golden/") + nome + QStringLiteral(".journal"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    return QString::fromUtf8(file.readAll());
}

} // namespace ne::test
