/*
 * Holds, for each bank, its payment forms and the column changes that choosing one brings to a
 * payment-method row. Small helpers build the assignments, one function per bank joins them into
 * tables, and BancoDe finds the table by bank number and, for bank 237, by file layout.
 * AtribuicoesFormaLancamento then lists the assignments for a chosen index: the bank's common
 * ones, the form's code and description, then the form's own. Nothing here touches a dataset; the
 * caller writes the columns in list order and asks AtribuicaoAplicavel about the conditional ones.
 */
#include "payables/payment_methods/formas_lancamento.h"

#include <QMap>

namespace ne::payments {
namespace {

using Efeitos = std::vector<Atribuicao>;

// Sets the column on new and existing rows alike, replacing what the user had there.
Atribuicao Define(const char* coluna, const QVariant& valor) { return {QString::fromLatin1(coluna), valor, false}; }
// A default for new rows only: the third member marks it for removal when an existing row is
// edited.
Atribuicao NaInsercao(const char* coluna, const QVariant& valor) { return {QString::fromLatin1(coluna), valor, true}; }
// The null value is what empties the column, on existing rows too.
Atribuicao Limpa(const char* coluna) { return {QString::fromLatin1(coluna), QVariant(), false}; }
// The fourth member is a condition that is present but null, which AtribuicaoAplicavel reads as
// "only when the column is blank". Leaving it out would make the assignment unconditional.
Atribuicao SeVazia(const char* coluna, const QVariant& valor) { return {QString::fromLatin1(coluna), valor, false, QVariant()}; }

// Joins the groups in order and keeps duplicates. Order matters: when two groups set the same
// column, the later one stands once they are applied in turn, which is how a form overrides its
// bank's defaults.
Efeitos Junta(std::initializer_list<Efeitos> grupos)
{
    Efeitos todos;
    for (const Efeitos& grupo : grupos)
        todos.insert(todos.end(), grupo.begin(), grupo.end());
    return todos;
}

const Efeitos kContribuinteLimpo = {Limpa("TIPO_CONTRIBUINTE"), Limpa("ID_CONTRIBUINTE")};
// Has to stay above kPixSemConta, which copies it during start-up: objects of one file are
// initialised from top to bottom. The bank code is not part of it, so forms that drop the bank too
// clear it separately.
const Efeitos kContaLimpa = {Limpa("CODIGO_AGENCIA_FORNECEDOR"), Limpa("DIGITO_AGENCIA_FORNECEDOR"),
                             Limpa("CONTA_CORRENTE_FORNECEDOR"), Limpa("DIGITO_CONTA_FORNECEDOR")};
const Efeitos kInssLimpo = {Limpa("ID_PARAMETRO_PAGAMENTO_INSS")};
// A PIX row keeps no payee bank or account: the bank routes it by the key.
const Efeitos kPixSemConta = Junta({{Limpa("CODIGO_BANCO_FORNECEDOR"), Limpa("BANCO_CREDITO")}, kContaLimpa});

// By default the purpose is only suggested on a new row and an edited row keeps its own; with
// `soInsercao` false the form imposes it on both.
Efeitos Finalidade(const char* valor, bool soInsercao = true)
{
    return {soInsercao ? NaInsercao("FINALIDADE_DOC", QString::fromLatin1(valor))
                       : Define("FINALIDADE_DOC", QString::fromLatin1(valor))};
}

// The order of `formas` carries meaning, since a form is chosen by its index in it.
struct FormasDoBanco {
    Efeitos comuns;
    std::vector<FormaLancamento> formas;
};

// On a new row, form 30 yields purpose 20 from the common part and then 98 from its own, so 98
// stands; on an existing row both are dropped and the purpose is untouched. Form 04 imposes 30 in
// either case.
FormasDoBanco BancoDoBrasil()
{
    return {Junta({kInssLimpo, {NaInsercao("TIPO_PESSOA_FAVORECIDO", "F"), NaInsercao("FINALIDADE_DOC", "20")}}),
            {
                {"Crédito em Conta Corrente", "01", Junta({{Define("CODIGO_BANCO_FORNECEDOR", 1)}, kContribuinteLimpo})},
                {"Crédito Administrativo", "02",
                 Junta({{Limpa("CONTA_CORRENTE_FORNECEDOR"), Limpa("DIGITO_CONTA_FORNECEDOR")}, kContribuinteLimpo})},
                {"DOC/TED - Documento de Crédito", "03", kContribuinteLimpo},
                {"Cartão Salário", "04", Junta({Finalidade("30", false), kContribuinteLimpo})},
                {"Crédito em Conta Poupança", "05", Finalidade("20")},
                {"OP à disposição", "10",
                 Junta({{Limpa("CODIGO_BANCO_FORNECEDOR"), Limpa("BANCO_CREDITO")}, kContaLimpa})},
                {"Liquidação de Títulos do próprio Banco", "30", Finalidade("98")},
                {"Pagamento de Títulos de outros Bancos", "31", Finalidade("98")},
                {"Pagamento de Contas e Tributos com Código de Barras", "11", Finalidade("98")},
                {"Tributo - DARF Normal", "16", Finalidade("98")},
                {"Tributo - GPS (Guia da Previdência Social)", "17", Finalidade("98")},
                {"Tributo - DARF Simples", "18",
                 Junta({Finalidade("98"),
                        {NaInsercao("CODIGO_RECEITA_TRIBUTO", "6106"), NaInsercao("VALOR_RECEITA_BRUTA_ACUMULADA", 0)}})},
                {"Tributo - DARJ", "21", Finalidade("98")},
                {"Tributo - GARE-SP ICMS", "22", Finalidade("98")},
                {"Tributo - GARE-SP DR", "23", Finalidade("98")},
                {"Tributo - GARE-SP ITCMD", "24", Finalidade("98")},
            }};
}

FormasDoBanco Itau()
{
    // Both PIX forms impose purpose 20 and drop bank and account. They exclude each other's data:
    // form 45 clears the QR code, form 47 the key and its type, so a row switched between them
    // keeps no leftover.
    const Efeitos pix = Junta({kPixSemConta, Finalidade("20", false)});
    return {{NaInsercao("TIPO_PESSOA_FAVORECIDO", "F"), NaInsercao("TIPO_CONTRIBUINTE", 2),
             NaInsercao("FINALIDADE_DOC", "20")},
            {
                {"CRÉDITO EM CONTA CORRENTE NO ITAÚ", "01", {}},
                {"CHEQUE PAGAMENTO/ADMINISTRATIVO", "02", kContaLimpa},
                {"DOC \"C\"", "03", {}},
                {"CRÉDITO EM CONTA POUPANÇA NO ITAÚ", "05", {}},
                {"CRÉDITO EM CONTA CORRENTE DE MESMA TITULARIDADE", "06", {}},
                {"DOC \"D\"", "07", {}},
                {"ORDEM DE PAGAMENTO À DISPOSIÇÃO", "10", kContaLimpa},
                {"PAGAMENTO DE CONCESSIONÁRIAS", "13", {}},
                {"DARF NORMAL", "16", {}},
                {"GPS - GUIA DA PREVIDÊNCIA SOCIAL", "17", {}},
                {"DARF SIMPLES", "18", {}},
                {"IPTU", "19", {}},
                {"GARE - SP ICMS", "22", {}},
                {"IPVA", "25", {}},
                {"DPVAT", "27", {}},
                {"GR-PR - COM CÓDIGO DE BARRAS", "28", {}},
                {"PAGAMENTO DE TÍTULOS EM COBRANÇA NO ITAÚ", "30", {}},
                {"PAGAMENTO DE TÍTULOS EM COBRANÇA EM OUTROS BANCOS", "31", {}},
                {"TED - OUTRO TITULAR", "41", {}},
                {"TED - MESMO TITULAR", "43", {}},
                {"CARTÃO SALÁRIO", "60", {}},
                {"PIX TRANSFERÊNCIA", "45", Junta({pix, {Limpa("PIX_QRCODE")}})},
                {"PIX QR-CODE", "47", Junta({pix, {Limpa("TIPO_CHAVE"), Limpa("CHAVE_PIX")}})},
            }};
}

// Only forms 01 and 03 set CODIGO_COMPENSACAO, and they do so on existing rows too; the other
// forms leave it as it was.
FormasDoBanco Santander()
{
    return {Junta({kInssLimpo, {NaInsercao("FINALIDADE_DOC", "20")}}),
            {
                {"Crédito em Conta Corrente", "01", {Define("CODIGO_COMPENSACAO", "000")}},
                {"Transferências para outros bancos (DOC, TED CIP e TED STR)", "03", {Define("CODIGO_COMPENSACAO", "700")}},
                {"Crédito em Conta Poupança", "05", {}},
                {"Ordem de Pagamento/Recibo", "10", kContaLimpa},
                {"Pagamento de Contas e Tributos com Código de Barras", "11", {}},
                {"Tributo - DARF Normal", "16", {}},
                {"Tributo - GPS (Guia da Previdência Social)", "17", {}},
                {"Tributo - DARF Simples", "18", {}},
                {"Caixa \"Autenticação\"", "20", {}},
                {"Tributo - GARE SP ICMS", "22", {}},
                {"Tributo - GARE SP DR", "23", {}},
                {"Tributo - GARE SP ITCMD", "24", {}},
                {"Tributo - IPVA SP, RS e MG", "25", {}},
                {"Tributo - LICENCIAMENTO SP, RS e MG", "26", {}},
                {"Tributo - DPVAT SP, RS e MG", "27", {}},
                {"Liquidação de Títulos do Próprio Banco", "30", {}},
                {"Liquidação de Títulos outros Bancos", "31", {}},
                {"Ordem de Crédito por Teleprocessamento - OCT", "35", {}},
            }};
}

FormasDoBanco BradescoCnab240()
{
    const QString t = QStringLiteral("\t");
    // The trailing tab becomes part of the description and so reaches DESCRICAO_MODALIDADE with
    // it. Code that compares descriptions has to count it, along with the blanks inside some of
    // the texts.
    auto item = [&t](const char* texto, bool tabulacao) { return QString::fromUtf8(texto) + (tabulacao ? t : QString()); };
    return {{NaInsercao("TIPO_PESSOA_FAVORECIDO", "F"), NaInsercao("TIPO_CONTRIBUINTE", 2),
             NaInsercao("FINALIDADE_DOC", "01")},
            {
                {item("Cadastro de favorecidos ", true), "99", {}},
                {item("Cartão Salário", true), "04", {}},
                {item("Cheque Pagamento / Administrativo", true), "02", kContaLimpa},
                {item("Crédito em Conta Corrente", true), "01", {}},
                {item("Crédito em Conta Poupança", true), "05", {}},
                {item("Débito em Conta Corrente", true), "50", {}},
                {item("Depósito Judicial em Conta Corrente", true), "71", {}},
                {item("Depósito Judicial em Poupança", true), "72", {}},
                {item("DOC/TED", true), "03", {}},
                {item("Extrato de Conta Corrente", true), "40", {}},
                {item("Extrato de Conta Investimento", true), "73", {}},
                {item("Extrato para Gestão de Caixa", true), "70", {}},
                {item("Liquidação de Títulos do Próprio Banco", false), "30", {}},
                {item("OP à Disposição", true), "10", {}},
                {item("Pagamento com Autenticação", true), "20", {}},
                {item("Pagamento de Contas e Tributos com Código de Barras", true), "11", {}},
                {item("Pagamento de Títulos de Outros Bancos", false), "31", {}},
                {item("Pix QR-CODE", false), "47", Junta({kPixSemConta, {Limpa("TIPO_CHAVE"), Limpa("CHAVE_PIX")}})},
                {item("Pix Transferência", false), "45", Junta({kPixSemConta, {Limpa("PIX_QRCODE")}})},
                {item("TED - Mesma Titularidade ", true), "43", {}},
                {item("TED - Outra Titularidade ", true), "41", {}},
                {item("TED para Transferência de Conta Investimento", true), "44", {}},
                {item("Tributo - DARF Normal", true), "16", {}},
                {item("Tributo - DARF Simples", true), "18", {}},
                {item("Tributo - DARJ", true), "21", {}},
                {item("Tributo - DPVAT", true), "27", {}},
                {item("Tributo - GARE-SP DR", true), "23", {}},
                {item("Tributo - GARE-SP ICMS", true), "22", {}},
                {item("Tributo - GARE-SP ITCMD", true), "24", {}},
                {item("Tributo - GPS (Guia da Previdência Social)", true), "17", {}},
                {item("Tributo - IPTU - Prefeituras", true), "19", {}},
                {item("Tributo - IPVA", true), "25", {}},
                {item("Tributo - Licenciamento", true), "26", {}},
            }};
}

// The codes are this layout's own: 05 is a real-time credit to a current account here but a
// savings credit in the other layout of the same bank, so a code means nothing without its layout.
// There are no common assignments.
FormasDoBanco BradescoPagfor()
{
    return {{},
            {
                {"Crédito Conta Corrente", "01", {Limpa("INSTRUCAO"), NaInsercao("TIPO_DOCUMENTO", "05")}},
                {"Cheque OP - Ordem Pagamento", "02", {}},
                {"DOC - Documento Ordem de Crédito", "03", {}},
                {"Crédito Conta Corrente Real Time", "05", {}},
                {"TED CIP", "07", {NaInsercao("CAMPO_LIVRE", "C")}},
                {"TED STR", "08", {}},
                {"Título de Terceiro (Boleto Bancário)", "31", {}},
                {"Rastreamento de Titulo (DDA)", "30", {}},
            }};
}

FormasDoBanco Hsbc()
{
    // The payee's account is at HSBC itself unless the user named another bank.
    const Efeitos noHsbc = {SeVazia("CODIGO_BANCO_FORNECEDOR", 399)};
    // Imposed on existing rows too, unlike the account type of form 01, which is only a default
    // for new ones.
    const Efeitos cobranca = {Define("TIPO_CONTA", 1), Define("FINALIDADE_DOC", "1")};
    // Clearing the INSS parameter is left to the single forms, because 34, 30 and 31 keep it. Form
    // 31 goes without `noHsbc`, which would fill in again the 399 that its own condition removes.
    return {{},
            {
                {"Crédito Conta Corrente", "01", Junta({kInssLimpo, {NaInsercao("TIPO_CONTA", 1)}, noHsbc})},
                {"Crédito Administrativo", "02", Junta({kInssLimpo, noHsbc})},
                {"DOC - Documento de Crédito", "03", kInssLimpo},
                {"Crédito em Conta Poupança", "05", Junta({kInssLimpo, {Define("TIPO_CONTA", 2)}, noHsbc})},
                {"Emissão de Cheque Salário", "07", Junta({kInssLimpo, noHsbc})},
                {"Arrecadação de Tributos Federais", "34", Junta({{Define("FINALIDADE_DOC", "95")}, noHsbc})},
                {"Liquidação de Títulos em Carteira de Cobrança no HSBC", "30", Junta({cobranca, noHsbc})},
                // A slip of another bank cannot be issued by HSBC.
                {"Liquidação de Títulos em Carteira em outros Bancos", "31",
                 Junta({cobranca, {{QStringLiteral("CODIGO_BANCO_FORNECEDOR"), QVariant(), false, QVariant(399)}}})},
                {"", "", {}},
            }};
}

FormasDoBanco Real()
{
    // Taxes are paid for the company itself: no payee.
    const Efeitos semFavorecido = {Limpa("RAZAO_SOCIAL_FAVORECIDO"), Limpa("TIPO_PESSOA_FAVORECIDO")};
    // The payee is cleared last on purpose. On a new row the common part first sets
    // TIPO_PESSOA_FAVORECIDO to F and this list then empties it; in the reverse order the F would
    // remain.
    auto tributo = [&semFavorecido](bool soInsercao, Efeitos extra = {}) {
        return Junta({Finalidade("22", soInsercao), extra, semFavorecido});
    };
    // Forms 26 and 27 impose purpose 22 on existing rows, the other taxes only suggest it. Form 20
    // clears the payee without a purpose of its own, so a new row keeps the common 20.
    return {Junta({kInssLimpo, {NaInsercao("TIPO_PESSOA_FAVORECIDO", "F"), NaInsercao("TIPO_CONTRIBUINTE", 2),
                                NaInsercao("FINALIDADE_DOC", "20")}}),
            {
                {"Crédito em Conta Corrente", "01", Junta({{Define("CODIGO_BANCO_FORNECEDOR", 356)}, kContribuinteLimpo})},
                {"Cheque Pagamento / Administrativo", "02",
                 Junta({{Limpa("CONTA_CORRENTE_FORNECEDOR"), Limpa("DIGITO_CONTA_FORNECEDOR")}, kContribuinteLimpo})},
                {"DOC / TED", "03", kContribuinteLimpo},
                {"Recibo (OP à Disposição)", "10",
                 Junta({{Define("CODIGO_BANCO_FORNECEDOR", 356), Limpa("CONTA_CORRENTE_FORNECEDOR"),
                         Limpa("DIGITO_CONTA_FORNECEDOR")},
                        kContribuinteLimpo})},
                {"Pagamento de Contas e Tributos com Código de Barras", "11", Finalidade("22")},
                {"Tributo - DARF Normal", "16", tributo(true)},
                {"Tributo - GPS (Guia da Previdência Social)", "17", tributo(true)},
                {"Tributo - DARF Simples", "18",
                 tributo(true, {NaInsercao("CODIGO_RECEITA_TRIBUTO", "6106"), NaInsercao("VALOR_RECEITA_BRUTA_ACUMULADA", 0)})},
                {"Pagamento com Autenticação", "20", semFavorecido},
                {"Tributo - GARE SP ICMS", "22", tributo(true)},
                {"Tributo - GARE SP DR", "23", tributo(true)},
                {"Tributo - GARE SP ITCMD", "24", tributo(true)},
                {"Tributo - IPVA SP", "25", tributo(true)},
                {"Tributo - Licenciamento SP", "26", tributo(false)},
                {"Tributo - DPVAT SP", "27", tributo(false, {Define("NUMERO_PARCELA_NOTIFICACAO", "5")})},
                {"Liquidação de Títulos do Próprio Banco", "30", Finalidade("98", false)},
                {"Pagamento de Títulos de Outros Bancos", "31", Junta({Finalidade("98", false), kContribuinteLimpo})},
                {"TED - Outra Titularidade", "41", kContribuinteLimpo},
                {"TED - Mesma Titularidade", "43", kContribuinteLimpo},
            }};
}

// The codes are texts of three digits, and the leading zero belongs to them. Purpose and
// compensation code are emptied for every form, even on existing rows; the branch is emptied for
// all but 073.
FormasDoBanco Citibank()
{
    const Efeitos semFilial = {Limpa("CODIGO_FILIAL")};
    return {Junta({kInssLimpo, {Limpa("FINALIDADE_DOC"), Limpa("CODIGO_COMPENSACAO"),
                                NaInsercao("TIPO_PESSOA_FAVORECIDO", "F")}}),
            {
                {"DOC COMPE", "071", semFilial},
                {"Transf. de fundos de uma conta Citibank para outra conta Citibank", "072", semFilial},
                {"Cheque administrativo", "073", {}},
                {"Pagamento de título bancário (Ficha de Compensação)", "081", semFilial},
                {"TED (novo)", "083", semFilial},
            }};
}

FormasDoBanco Unibanco()
{
    // The tax forms set the contributor type that the other forms of this bank clear, so switching
    // from a tax to a transfer leaves no contributor behind.
    const Efeitos tributo = {Define("TIPO_CONTRIBUINTE", 1), Define("FINALIDADE_DOC", "6")};
    return {Junta({kInssLimpo, {NaInsercao("TIPO_PESSOA_FAVORECIDO", "F"), NaInsercao("CODIGO_COMPENSACAO", "5")}}),
            {
                {"Crédito em Conta Corrente de Outros Bancos (DOC / TED)", "01", Junta({kContribuinteLimpo, Finalidade("2")})},
                {"Crédito em Conta Corrente do Unibanco", "02",
                 Junta({kContribuinteLimpo, Finalidade("2"),
                        {NaInsercao("CODIGO_COMPENSACAO", "5"), Define("CODIGO_BANCO_FORNECEDOR", 409)}})},
                {"OCT (Ordem de Créd. por Teleprocessamento)/Cobrança Especial", "03",
                 Junta({kContribuinteLimpo, {Limpa("FINALIDADE_DOC"), Define("CODIGO_BANCO_FORNECEDOR", 409)}})},
                {"Ordem Pagamento/Cheque Administrativo", "04",
                 Junta({kContribuinteLimpo, {Define("CODIGO_BANCO_FORNECEDOR", 409)}, Finalidade("7")})},
                {"Liquidação de Títulos do Próprio Banco", "30", kContribuinteLimpo},
                {"Pagamento de Títulos de Outros Bancos", "31", Junta({kContribuinteLimpo, Finalidade("9", false)})},
                {"Tributo - DARF Simples", "05", Junta({tributo, {NaInsercao("CODIGO_RECEITA_TRIBUTO", "6106")}})},
                {"Tributo - DARF Normal", "06", tributo},
                {"Tributo - GPS (Guia da Previdência Social)", "07", tributo},
            }};
}

// Built once, on the first call, and never changed afterwards, so pointers and references into it
// stay valid. Keys are plain numbers without leading zeros, as QString::number writes them: 33,
// not 033. Only bank 237 adds its layout to the key.
const QMap<QString, FormasDoBanco>& Bancos()
{
    static const QMap<QString, FormasDoBanco> bancos = {
        {QStringLiteral("1"), BancoDoBrasil()},
        {QStringLiteral("33"), Santander()},
        {QStringLiteral("341"), Itau()},
        {QStringLiteral("237/") + kLeiauteCnab240, BradescoCnab240()},
        {QStringLiteral("356"), Real()},
        {QStringLiteral("399"), Hsbc()},
        {QStringLiteral("745"), Citibank()},
        {QStringLiteral("409"), Unibanco()},
    };
    return bancos;
}

const FormasDoBanco* BancoDe(int banco, const QString& leiautePagfor)
{
    // Bradesco's other layouts are all its PAGFOR file.
    if (banco == 237 && leiautePagfor != kLeiauteCnab240) {
        static const FormasDoBanco pagfor = BradescoPagfor();
        return &pagfor;
    }
    // Bank 237 gets this far only with the CNAB 240 layout; for other banks the layout is ignored.
    const QString chave = banco == 237 ? QStringLiteral("237/") + leiautePagfor : QString::number(banco);
    const auto it = Bancos().find(chave);
    // Null tells the callers that the bank has no table, which they turn into an empty list.
    return it == Bancos().end() ? nullptr : &*it;
}

} // namespace

const std::vector<FormaLancamento>& FormasLancamento(int banco, const QString& leiautePagfor)
{
    // A static empty list, because the function returns a reference and a local one would be gone
    // by then.
    static const std::vector<FormaLancamento> nenhuma;
    const FormasDoBanco* b = BancoDe(banco, leiautePagfor);
    return b ? b->formas : nenhuma;
}

const std::vector<Atribuicao>& EfeitosComunsFormaLancamento(int banco, const QString& leiautePagfor)
{
    static const Efeitos nenhum;
    const FormasDoBanco* b = BancoDe(banco, leiautePagfor);
    return b ? b->comuns : nenhum;
}

// Without a condition the assignment applies at once. With a null condition it needs a blank
// column: the default 399 goes into an empty or all-blank bank code but leaves 237 alone. With a
// value it needs that same number.
bool AtribuicaoAplicavel(const Atribuicao& atribuicao, const QVariant& atual)
{
    if (!atribuicao.quandoValor)
        return true;
    const QVariant& esperado = *atribuicao.quandoValor;
    const bool vazio = atual.isNull() || atual.toString().trimmed().isEmpty();
    if (esperado.isNull())
        return vazio;
    return !vazio && atual.toString().toDouble() == esperado.toDouble();
}

// None of these banks has a table above, so FormasLancamento returns an empty list for them.
bool FormasLancamentoDoBanco(int banco)
{
    return banco == 41 || banco == 422 || banco == 637 || banco == 748 || banco == 756;
}

// The index must come from the list FormasLancamento gives for the same bank and layout.
// Conditional assignments are returned with their condition untested, since the row's current
// values are not known here.
std::vector<Atribuicao> AtribuicoesFormaLancamento(int banco, const QString& leiautePagfor, int indice,
                                                   bool inserindo)
{
    const auto& formas = FormasLancamento(banco, leiautePagfor);
    // Covers -1, the usual index for no selection, as well as one left over from a longer list.
    if (indice < 0 || indice >= int(formas.size()))
        return {};
    const FormaLancamento& forma = formas[indice];
    // The empty entry at the end of bank 399's list changes nothing, not even the common columns.
    if (forma.codigo.isEmpty())
        return {};
    // The form's own assignments come last so that they prevail over the bank's common ones.
    Efeitos todos = Junta({EfeitosComunsFormaLancamento(banco, leiautePagfor),
                           {Define("MODALIDADE_PAGAMENTO", forma.codigo), Define("DESCRICAO_MODALIDADE", forma.descricao)},
                           forma.efeitos});
    // Form 30 of bank 1 gives six assignments on a new row; on an existing one three remain: the
    // cleared INSS parameter, the code and the description.
    if (!inserindo)
        std::erase_if(todos, [](const Atribuicao& a) { return a.soInsercao; });
    return todos;
}

} // namespace ne::payments
