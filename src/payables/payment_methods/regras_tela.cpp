#include "payables/payment_methods/regras_tela.h"

#include <QStringList>

#include <algorithm>
#include <initializer_list>

namespace ne::payments {
namespace {

using Colunas = std::initializer_list<const char*>;

const Colunas kGrupoBoleto = {"CODIGO_BARRA_BOLETO", "LINHA_DIGITAVEL_BOLETO", "DATA_VENCIMENTO_BOLETO",
                              "DATA_PAGAMENTO_BOLETO"};
const Colunas kGrupoFgts = {"ID_FGTS", "NUMERO_LACRE_CONECT_SOCIAL", "DIGITO_LACRE_CONECT_SOCIAL"};
const Colunas kGrupoTributo = {"CODIGO_RECEITA_TRIBUTO", "NUMERO_REFERENCIA_TRIBUTO", "TIPO_CONTRIBUINTE",
                               "ID_CONTRIBUINTE", "NOME_CONTRIBUINTE", "EXERCICIO", "VALOR_OUTRAS_ENTIDADES"};
const Colunas kGrupoInss = {"ID_PARAMETRO_PAGAMENTO_INSS"};
const Colunas kGrupoTransferencia = {"CODIGO_COMPENSACAO", "COMP_TIPO_SERVICO", "FINALIDADE_TED",
                                     "INDICATIVO_FORMA_PAGAMENTO"};
const Colunas kGrupoConta = {"CODIGO_BANCO_FORNECEDOR", "BANCO_CREDITO", "CODIGO_AGENCIA_FORNECEDOR",
                             "DIGITO_AGENCIA_FORNECEDOR", "CONTA_CORRENTE_FORNECEDOR", "DIGITO_CONTA_FORNECEDOR"};
const Colunas kGrupoPix = {"TIPO_CHAVE", "CHAVE_PIX", "PIX_QRCODE"};

enum class Favorecido { Ambos, SoNome, Nenhum };

// One line of a bank's table: the kinds it covers and the sub-tab they use.
struct Linha {
    const char* codigos;
    SubAba aba;
    Favorecido favorecido = Favorecido::Ambos;
    bool grade = false;
    bool leiauteCodigoBarras = false;
};

class Regras {
public:
    explicit Regras(const EntradaTela& entrada) : e(entrada) { tela.abaBanco = AbaDoBanco(e.banco, e.leiautePagfor); }

    bool Em(const char* lista) const { return CodigoNaLista(e.modalidade, QString::fromLatin1(lista)); }
    void Escreve(const char* coluna, const QVariant& valor)
    {
        tela.valores.push_back({QString::fromLatin1(coluna), valor, false});
    }
    // Written only while the column is empty.
    void Propoe(const char* coluna, const QVariant& valor)
    {
        tela.valores.push_back({QString::fromLatin1(coluna), valor, false, QVariant()});
    }
    void Limpa(Colunas colunas)
    {
        for (const char* coluna : colunas)
            Escreve(coluna, QVariant());
    }
    // Applies the first line whose kinds include the row's; false for none.
    bool Aplica(std::initializer_list<Linha> linhas)
    {
        for (const Linha& linha : linhas) {
            if (!Em(linha.codigos))
                continue;
            Mostra(linha.aba);
            tela.favorecidoVisivel = linha.favorecido != Favorecido::Nenhum;
            tela.dadosFavorecidoVisiveis = linha.favorecido == Favorecido::Ambos;
            tela.gradeBoleto = linha.grade;
            tela.leiauteCodigoBarras = linha.leiauteCodigoBarras;
            return true;
        }
        return false;
    }
    void Mostra(SubAba aba)
    {
        tela.subAba = aba;
        tela.subAbasVisiveis = {aba};
    }
    // Santander and Banco Real write the date pattern between quotes.
    void ExercicioEntreAspas(bool comDia)
    {
        tela.legendaExercicio = comDia ? QStringLiteral("Exercício (\"DDMMAAAA\")") : QStringLiteral("Exercício (\"MMAAAA\")");
        tela.tamanhoExercicio = comDia ? 8 : 6;
    }
    void PaineisItauBradesco()
    {
        Tela::PaineisTributo& p = Paineis(Em("22") ? "VV--VV" : Em("18") ? "V-VV--" : "V--V--");
        p.honorario = Em("22");
        p.codigoPagamento = Em("16");
        p.referenciaHabilitada = Em("16");
    }
    void Exercicio(bool comDia)
    {
        tela.legendaExercicio = comDia ? QStringLiteral("Exercício (DDMMAAAA)") : QStringLiteral("Exercício (MMAAAA)");
        tela.tamanhoExercicio = comDia ? 8 : 6;
    }
    // The tax fields of a kind, as a row of V/- flags: exercise, instalment,
    // gross revenue, other entities, state registration, active debt.
    Tela::PaineisTributo& Paineis(const char* flags)
    {
        Tela::PaineisTributo p;
        bool* campos[] = {&p.exercicio, &p.parcela, &p.receita, &p.outrasEntidades, &p.inscricaoEstadual,
                          &p.dividaAtiva};
        for (int i = 0; i < 6 && flags[i]; ++i)
            *campos[i] = flags[i] == 'V';
        tela.paineisTributo = p;
        return *tela.paineisTributo;
    }
    // Collection slip of a bank that also takes FGTS with it: the tax
    // sub-tab shows beside it for an FGTS payment.
    void ContaComFgts()
    {
        tela.painelFgts = e.pagamentoFgts;
        if (e.pagamentoFgts)
            tela.subAbasVisiveis.insert(SubAba::Tributo);
        else
            Escreve("FINALIDADE_DOC", QStringLiteral("98"));
    }
    void Conta(bool agencia, bool conta)
    {
        tela.agenciaFornecedorEditavel = agencia;
        tela.contaFornecedorEditavel = conta;
    }
    void Pix(const QString& finalidade)
    {
        Mostra(SubAba::Pix);
        tela.chavePixEditavel = e.modalidade == u"45";
        tela.qrCodePixEditavel = e.modalidade == u"47";
        Escreve("FINALIDADE_DOC", finalidade);
    }

    void BancoDoBrasil();
    void Santander();
    void Itau();
    void Real();
    void Unibanco();
    void BradescoPagfor();
    void Hsbc();
    void BradescoCnab240();
    void Citibank();
    void BancoDeLista();
    void DefaultsBancoDeLista();

    const EntradaTela& e;
    Tela tela;
};

void Regras::BancoDoBrasil()
{
    Aplica({{"01, 02, 03, 04, 05, 10", SubAba::Credito},
            {"30, 31", SubAba::Boleto, Favorecido::Ambos, true},
            {"11", SubAba::Boleto, Favorecido::SoNome, true},
            {"16, 17, 18, 21, 22, 23, 24", SubAba::Tributo, Favorecido::Nenhum}});
    if (Em("11"))
        ContaComFgts();
    if (tela.subAba == SubAba::Tributo) {
        Exercicio(Em("16"));
        if (Em("16, 17"))
            Paineis("V--V--");
        else if (Em("18"))
            Paineis("V-VV--");
        else if (Em("21")) {
            Paineis("V---V-");
            tela.legendaExercicio = QStringLiteral("Exercício (MMAAAA) / N° Parcela");
        } else
            Paineis("VV-VVV");
    }
    tela.bancoFornecedorEditavel = !Em("10");
    Conta(!Em("02, 10"), !Em("02, 10"));
}

void Regras::Santander()
{
    Aplica({{"01, 03, 05, 10, 20, 35", SubAba::Credito},
            {"11", SubAba::ContasCodigoBarras, Favorecido::Ambos, true, true},
            {"16, 17, 18, 22, 23, 24", SubAba::Tributo, Favorecido::Nenhum},
            {"25, 26, 27", SubAba::Ipva, Favorecido::Nenhum},
            {"30, 31", SubAba::Boleto, Favorecido::Ambos, true}});
    if (Em("11"))
        Escreve("FINALIDADE_DOC", QStringLiteral("98"));
    if (tela.subAba == SubAba::Tributo) {
        ExercicioEntreAspas(Em("16, 18"));
        if (Em("16, 17"))
            Paineis("V--V--").referenciaHabilitada = Em("16");
        else if (Em("18"))
            Paineis("V-VV--");
        else
            Paineis("VV--VV");
    }
    if (tela.subAba == SubAba::Tributo || tela.subAba == SubAba::Ipva)
        tela.legendaSubAba = QStringLiteral("Tributos e Impostos SEM código de barras - ");
    tela.painelObservacao = Em("01, 03, 05, 10, 20");
    tela.camaraCompensacaoEditavel = Em("03");
    tela.bancoFornecedorEditavel = !Em("01") && !e.temFavorecido;
}

void Regras::Itau()
{
    Aplica({{"01, 02, 03, 05, 06, 07, 10, 41, 43, 60", SubAba::Credito},
            {"13, 19, 28, 30, 31", SubAba::Boleto, Favorecido::Ambos, true},
            {"16, 17, 18, 22", SubAba::Tributo, Favorecido::SoNome},
            {"25, 27", SubAba::Ipva, Favorecido::SoNome}});
    if (Em("45, 47"))
        Pix(QStringLiteral("20"));
    if (tela.subAba == SubAba::Tributo) {
        Exercicio(Em("16, 18"));
        PaineisItauBradesco();
    }
    Conta(!Em("02, 10"), !Em("02, 10"));
}

void Regras::Real()
{
    Aplica({{"01, 02, 03, 10, 20, 41, 43", SubAba::Credito},
            {"11", SubAba::Boleto, Favorecido::SoNome, true},
            {"16, 17, 18, 19, 22, 23, 24", SubAba::Tributo, Favorecido::Nenhum},
            {"25, 26, 27", SubAba::Ipva, Favorecido::Nenhum},
            {"30, 31", SubAba::Boleto, Favorecido::Ambos, true}});
    if (Em("11"))
        ContaComFgts();
    if (Em("16, 17, 18, 22, 23, 24"))
        ExercicioEntreAspas(Em("16, 18"));
    if (tela.subAba == SubAba::Tributo) {
        if (Em("16, 17"))
            Paineis("V--V--").referenciaHabilitada = Em("16");
        else if (Em("18"))
            Paineis("V-VV--");
        else if (Em("19"))
            Paineis("------");
        else
            Paineis("VV--VV");
    }
    tela.bancoFornecedorEditavel = !Em("01");
    Conta(!Em("02, 10"), !Em("02, 10"));
}

void Regras::Unibanco()
{
    Aplica({{"01, 02, 03, 04", SubAba::Credito},
            {"30, 31", SubAba::Boleto, Favorecido::Ambos, true},
            {"05, 06, 07", SubAba::Tributo, Favorecido::SoNome}});
    if (tela.subAba == SubAba::Tributo) {
        tela.legendaExercicio = Em("07") ? QStringLiteral("Exercício (AAAAMM)") : QStringLiteral("Exercício (AAAAMMDD)");
        tela.tamanhoExercicio = Em("07") ? 6 : 8;
        Tela::PaineisTributo& p = Paineis(Em("05") ? "V-VV--" : "V--V--");
        p.tipoDocumento = Em("07");
        p.referenciaHabilitada = !Em("05");
    }
}

void Regras::BradescoPagfor()
{
    Aplica({{"01, 03, 05, 07, 08", SubAba::Credito},
            {"02", SubAba::ChequeOp},
            {"30", SubAba::DDA},
            {"31", SubAba::Boleto, Favorecido::Ambos, true}});
    tela.valorEditavel = !Em("02, 07, 31");
    tela.horaConsultaVisivel = Em("05, 07, 08");
    tela.tipoDocumentoVisivel = Em("01");
    tela.painelDocTed = Em("03, 07, 08");
    tela.painelDDA = Em("30") && e.bancoFornecedor != 0 && e.bancoFornecedor != 237;
    if (Em("01, 05"))
        tela.legendaSubAba = Em("01") ? QStringLiteral("Crédito em Conta Corrente")
                                      : QStringLiteral("Crédito em Conta Corrente Real Time");
    else if (Em("03, 07, 08"))
        tela.legendaSubAba = Em("03") ? QStringLiteral("DOC - Documento de Ordem de Crédito")
                             : Em("07") ? QStringLiteral("TED CIP")
                                        : QStringLiteral("TED STR");
}

void Regras::Hsbc()
{
    Aplica({{"01, 02, 03, 05, 07, 34", SubAba::Credito}, {"30, 31", SubAba::Boleto, Favorecido::Ambos, true}});
    struct Credito {
        const char* codigo;
        const char* legenda;
        bool agencia, conta;
    };
    static const Credito creditos[] = {
        {"01", "Crédito em Conta Corrente", true, true},
        {"02", "Crédito Administrativo", true, false},
        {"03", "DOC - Documento de Ordem de Crédito", true, true},
        {"05", "Crédito em Conta Poupança", false, true},
        {"07", "Emissão de Cheque Salário", false, false},
        {"34", "Arrecadação de Tributos Federeais", false, false},
    };
    for (const Credito& c : creditos)
        if (e.modalidade == QLatin1String(c.codigo)) {
            tela.legendaSubAba = QString::fromUtf8(c.legenda);
            Conta(c.agencia, c.conta);
        }
    if (Em("30, 31"))
        tela.legendaSubAba = Em("30") ? QStringLiteral("Liquidação de Títulos em Carteira de Cobrança no HSBC")
                                      : QStringLiteral("Liquidação de Títulos em Carteira de Cobrança em outros Bancos");
    tela.finalidadeEditavel = !Em("34");
    tela.painelInss = Em("34");
}

void Regras::BradescoCnab240()
{
    Aplica({{"01, 02, 03, 04, 05, 10, 41, 43", SubAba::Credito},
            {"11", SubAba::ContasCodigoBarras, Favorecido::Ambos, false, true},
            {"19, 30, 31", SubAba::Boleto, Favorecido::Ambos, true},
            {"16, 17, 18, 22", SubAba::Tributo, Favorecido::SoNome},
            {"25, 27", SubAba::Ipva, Favorecido::SoNome}});
    if (Em("45, 47"))
        Pix(QStringLiteral("01"));
    if (tela.subAba == SubAba::Tributo) {
        Exercicio(Em("16, 18"));
        PaineisItauBradesco();
    }
    Conta(!Em("02, 10"), !Em("02, 10"));
}

void Regras::Citibank()
{
    Aplica({{"071, 072, 073, 083", SubAba::Credito}, {"081", SubAba::Boleto, Favorecido::Ambos, true}});
}

// The five banks whose kinds are data.
struct ListasBanco {
    const char* credito;
    const char* boleto;
    bool contas;  // '11': utility bills and taxes with bar code
    const char* tributo;
    const char* pix;
    const char* compensacaoFixa;  // kinds whose clearing chamber follows the kind
    // The defaults' own lists.
    const char* creditoDefaults;
    const char* anteriorCredito;  // kinds after which a slip type is kept
    const char* compensacaoFixaDefaults;
    const char* tributoDefaults;
    const char* referencia;       // the tax kind that keeps its reference
    const char* finalidadeBoletoTributo;
};

const ListasBanco* ListasDe(int banco)
{
    static const ListasBanco banrisul{"01, 03, 05, 10, 41, 43, 45", "20, 30, 31", true, "16, 17, 18", "", "",
                                      "01, 03, 10, 41, 43, 45", "01, 10, 03, 41, 43, 45", "03, 41, 43, 10",
                                      "16, 17, 18", "16", "3"};
    static const ListasBanco safra{"CC, DOC, TED, CHQ", "CAB, COB", false, "", "", "",
                                   "CC, DOC, TED, CHQ", "", "", "", "", nullptr};
    static const ListasBanco sofisa{"01, 03, 04, 05, 41, 43, 44, 50, 70", "30, 31", true,
                                    "16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27", "45, 47", "03, 41, 43, 44",
                                    "01, 03, 05, 41, 43, 44, 50, 70", "01, 03, 05, 41, 43, 44", "03, 41, 43, 44",
                                    "16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27", "16", "3"};
    static const ListasBanco sicoob{"01, 03, 05, 41, 43", "30, 31", true, "16, 17, 18", "", "03, 41, 43",
                                    "01, 03, 05, 41, 43", "01, 03, 05, 41, 43", "03, 41, 43", "16, 17, 18", "16", "3"};
    static const ListasBanco sicredi{"01, 03, 05, 10, 41, 43", "30, 31", true, "16, 17, 18", "", "03, 41",
                                     "01, 03, 10, 41", "01, 03, 10, 41", "03, 41", "11, 17, 18", "11", "20"};
    switch (banco) {
    case 41: return &banrisul;
    case 422: return &safra;
    case 637: return &sofisa;
    case 756: return &sicoob;
    case 748: return &sicredi;
    default: return nullptr;
    }
}

QString Compensacao(const QString& modalidade)
{
    return modalidade == u"03" ? QStringLiteral("700") : QStringLiteral("018");
}

void Regras::BancoDeLista()
{
    const ListasBanco& l = *ListasDe(e.banco);
    if (Em(l.credito)) {
        Mostra(SubAba::Credito);
        if (e.banco == 41) {
            tela.camaraCompensacaoEditavel = !Em("03, 05, 41, 43, 45");
            if (Em("03, 05, 41, 43"))
                Escreve("CODIGO_COMPENSACAO", Em("03, 05") ? QStringLiteral("700") : QStringLiteral("018"));
            else if (Em("45")) {
                // The key is typed on the PIX sub-tab beside the credit one.
                tela.subAbasVisiveis.insert(SubAba::Pix);
                tela.chavePixEditavel = true;
                Escreve("CODIGO_COMPENSACAO", QStringLiteral("009"));
            }
        } else if (e.banco == 422) {
            tela.camaraCompensacaoEditavel = false;
            tela.legendaSubAba = Em("CHQ") ? QStringLiteral("Cheque Administrativo")
                                           : QStringLiteral("DOC / TED / Crédito em Conta");
            if (!Em("CHQ"))
                Escreve("CODIGO_COMPENSACAO", Em("DOC") ? QStringLiteral("01")
                                              : Em("TED") ? QStringLiteral("02")
                                                          : QStringLiteral("03"));
            Escreve("TIPO_DOCUMENTO", QStringLiteral("OUT"));
            Escreve("INDICATIVO_FORMA_PAGAMENTO", QStringLiteral("01"));
        } else if (Em(l.compensacaoFixa)) {
            tela.camaraCompensacaoEditavel = false;
            if (!e.inserindo)
                Escreve("CODIGO_COMPENSACAO", Compensacao(e.modalidade));
        } else {
            Escreve("CODIGO_COMPENSACAO", QVariant());
        }
    } else if (Em(l.boleto)) {
        Mostra(SubAba::Boleto);
        tela.gradeBoleto = true;
        if (e.banco == 422)
            tela.legendaSubAba = QStringLiteral("Liquidação de cobrança");
    } else if (l.contas && Em("11")) {
        Mostra(SubAba::ContasCodigoBarras);
        tela.leiauteCodigoBarras = true;
    } else if (Em(l.tributo)) {
        Mostra(SubAba::Tributo);
        tela.favorecidoVisivel = tela.dadosFavorecidoVisiveis = false;
        Exercicio(Em("16, 18"));
        // The reference number and the payment code belong to the federal tax alone.
        Tela::PaineisTributo& p = Paineis("V--V--");
        p.codigoPagamento = p.referenciaVisivel = Em("16");
    } else if (Em(l.pix)) {
        Pix(QStringLiteral("01"));
    }
}

// A new row's defaults for the kind. They clear the columns of the other
// kinds, so they run when the kind is first shown or changed, never again
// for the same kind: a bar code or key already typed stays.
void Regras::DefaultsBancoDeLista()
{
    tela.modalidadeAplicada = e.modalidadeAnterior;
    if (!e.inserindo || e.modalidade == e.modalidadeAnterior)
        return;
    const ListasBanco& l = *ListasDe(e.banco);
    Escreve("TIPO_PESSOA_FAVORECIDO", QStringLiteral("F"));
    Escreve("TIPO_CONTRIBUINTE", 2);
    if (e.bancoFornecedor == 0)
        Escreve("CODIGO_BANCO_FORNECEDOR", QVariant());
    if (e.banco == 422) {
        Escreve("INDICATIVO_FORMA_PAGAMENTO", QStringLiteral("01"));
        Escreve("TIPO_DOCUMENTO", QStringLiteral("OUT"));
    }
    // Banrisul and Safra take the clearing chamber, and the PIX key type,
    // from the kind alone; a PIX keeps the key type it was given.
    if (e.banco == 41 || e.banco == 422) {
        Limpa({"CODIGO_COMPENSACAO"});
        if (!Em("45"))
            Limpa({"TIPO_CHAVE"});
    }
    tela.modalidadeAplicada = e.modalidade;
    if (Em(l.creditoDefaults)) {
        Limpa(kGrupoBoleto);
        Limpa(kGrupoFgts);
        Limpa(kGrupoTributo);
        Limpa(kGrupoInss);
        Limpa({"VALOR_DOCUMENTO"});
        if (e.banco == 422) {
            Limpa({"FINALIDADE_DOC"});
            return;
        }
        Limpa({"INDICATIVO_FORMA_PAGAMENTO"});
        if (!e.modalidadeAnterior.isEmpty() && !CodigoNaLista(e.modalidadeAnterior, QString::fromLatin1(l.anteriorCredito)))
            Limpa({"ID_TIPO_CODBAR"});
        // Banrisul keeps the purposes and service type the row already has.
        const auto transferencia = [this](const char* coluna, const QString& valor) {
            if (e.banco == 41)
                Propoe(coluna, valor);
            else
                Escreve(coluna, valor);
        };
        transferencia("FINALIDADE_TED", QStringLiteral("5"));
        transferencia("FINALIDADE_DOC", QStringLiteral("20"));
        transferencia("COMP_TIPO_SERVICO", QStringLiteral("01"));
        Escreve("INDICATIVO_FORMA_PAGAMENTO", QStringLiteral("01"));
        if (Em(l.compensacaoFixaDefaults)) {
            tela.camaraCompensacaoEditavel = false;
            Escreve("CODIGO_COMPENSACAO", Compensacao(e.modalidade));
        } else {
            Escreve("CODIGO_COMPENSACAO", QVariant());
        }
        if (e.banco == 41 && Em("45")) {
            Escreve("CODIGO_COMPENSACAO", QStringLiteral("009"));
            Limpa({"PIX_QRCODE"});
        }
    } else if (Em(l.boleto)) {
        Limpa(kGrupoTransferencia);
        Limpa(kGrupoFgts);
        Limpa(kGrupoTributo);
        Limpa(kGrupoInss);
        Limpa(kGrupoBoleto);
        if (l.finalidadeBoletoTributo) {
            Escreve("FINALIDADE_DOC", QString::fromLatin1(l.finalidadeBoletoTributo));
        } else {
            Limpa({"FINALIDADE_DOC", "ID_TIPO_CODBAR"});
            Escreve("INDICATIVO_FORMA_PAGAMENTO", QStringLiteral("01"));
        }
    } else if (Em(l.tributoDefaults)) {
        Limpa(kGrupoTransferencia);
        Limpa(kGrupoBoleto);
        Limpa({"ID_TIPO_CODBAR", "VALOR_DOCUMENTO"});
        if (!Em(l.referencia)) {
            Limpa({"NUMERO_REFERENCIA_TRIBUTO"});
            Limpa(kGrupoInss);
        }
        Escreve("FINALIDADE_DOC", QString::fromLatin1(l.finalidadeBoletoTributo));
    } else if (Em(l.pix)) {
        Limpa(kGrupoConta);
        Limpa(kGrupoPix);
        Limpa({"LINHA_DIGITAVEL_BOLETO", "DATA_VENCIMENTO_BOLETO", "DATA_PAGAMENTO_BOLETO"});
    } else {
        tela.modalidadeAplicada = e.modalidadeAnterior;
    }
}

} // namespace

bool CodigoNaLista(const QString& codigo, const QString& lista)
{
    if (codigo.isEmpty())
        return false;
    for (const QString& item : lista.split(u','))
        if (item.trimmed() == codigo)
            return true;
    return false;
}

QString AbaDoBanco(int banco, const QString& leiautePagfor)
{
    switch (banco) {
    case 1: return QStringLiteral("TabBrasil");
    case 33: return QStringLiteral("TabSantander");
    case 41: return QStringLiteral("tabBanrisul");
    case 237: return leiautePagfor == kLeiauteCnab240 ? QStringLiteral("TabBradescoCNAB240") : QStringLiteral("TabBradesco");
    case 341: return QStringLiteral("TabItau");
    case 356: return QStringLiteral("TabReal");
    case 399: return QStringLiteral("TabHSBC");
    case 409: return QStringLiteral("TabUnibanco");
    case 422: return QStringLiteral("tabSafra");
    case 637: return QStringLiteral("tabSofisa");
    case 745: return QStringLiteral("TabCitibank");
    case 748: return QStringLiteral("TabSicredi");
    case 756: return QStringLiteral("TbSSicoob");
    default: return {};
    }
}

RegrasBanco RegrasDoBanco(int banco, const QString& leiautePagfor, const QString& modalidade)
{
    const auto um = [banco](std::initializer_list<int> bancos) { return std::find(bancos.begin(), bancos.end(), banco) != bancos.end(); };
    const bool bradescoCnab240 = banco == 237 && leiautePagfor == kLeiauteCnab240;
    const bool pix = CodigoNaLista(modalidade, QStringLiteral("45, 47"));

    // The kinds whose slip code is checked as soon as it is typed.
    QString verificados;
    switch (banco) {
    case 237: verificados = bradescoCnab240 ? QStringLiteral("19, 30, 31") : QStringLiteral("31"); break;
    case 399: verificados = QStringLiteral("31"); break;
    case 341: verificados = QStringLiteral("13, 19, 28, 30, 31"); break;
    case 33: verificados = QStringLiteral("11, 30, 31"); break;
    case 422: verificados = QStringLiteral("CAB, COB"); break;
    default: verificados = QStringLiteral("30, 31"); break;
    }

    RegrasBanco r;
    r.bancoAntesDoCodigo = um({41, 422, 637, 748, 756});
    r.codigoVerificadoAoSair = CodigoNaLista(modalidade, verificados);
    r.finalidadeDocPeloTipoConta = banco == 399;
    r.painelCitibank = banco == 745;
    r.camaraDefinePix = um({41, 422});
    // Santander takes the new registry number and no instalment; Real, Itaú
    // and Bradesco choose the instalment, Itaú and Bradesco DPVAT too.
    r.ipvaDpvat = um({341, 237});
    r.ipvaParcelas = um({341, 237, 356});
    r.ipvaNovoRenavam = banco == 33;
    r.pixNoCadastroFornecedor = um({341, 237, 41, 637}) && pix;
    // Santander's transfer is between its own accounts only.
    if (banco == 33 && modalidade == u"01")
        r.bancoDoFornecedor = 33;
    r.chavePixDoFornecedor = modalidade == u"45" && (banco == 341 || bradescoCnab240);
    r.valorDocumentoDoCodigo = banco == 33;
    r.pixSomenteTransferencia = banco == 41;
    r.verificaPix = um({237, 341}) && pix;
    r.pixExigeTipoConta = banco == 237;
    r.codigoBarraSomenteBoleto = banco == 33 && !CodigoNaLista(modalidade, QStringLiteral("11, 30, 31"));
    r.tributoExigeCodigo = bradescoCnab240 || banco == 756;
    return r;
}

Tela RegrasTela(const EntradaTela& entrada)
{
    Regras regras(entrada);
    regras.tela.modalidadeAplicada = entrada.modalidadeAnterior;
    switch (entrada.banco) {
    case 1: regras.BancoDoBrasil(); break;
    case 33: regras.Santander(); break;
    case 341: regras.Itau(); break;
    case 356: regras.Real(); break;
    case 409: regras.Unibanco(); break;
    case 237:
        if (entrada.leiautePagfor == kLeiauteCnab240)
            regras.BradescoCnab240();
        else
            regras.BradescoPagfor();
        break;
    case 745: regras.Citibank(); break;
    case 399: regras.Hsbc(); break;
    case 41:
    case 422:
    case 637:
    case 756:
    case 748:
        regras.BancoDeLista();
        regras.DefaultsBancoDeLista();
        break;
    default: break;
    }
    // The slip sub-tab of Sicredi, and of Bradesco's older layout, has a name of its own.
    Tela& tela = regras.tela;
    if (tela.subAba == SubAba::Boleto && tela.legendaSubAba.isEmpty()) {
        if (entrada.banco == 748)
            tela.legendaSubAba = QStringLiteral("Liquidação de Títulos Sicredi");
        else if (entrada.banco == 237 && entrada.leiautePagfor != kLeiauteCnab240)
            tela.legendaSubAba = QStringLiteral("Título de Terceiro");
    }
    return tela;
}

} // namespace ne::payments
