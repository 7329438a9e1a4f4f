#include "payables/payment_methods/opcoes_credito.h"

#include "payables/payment_methods/formas_lancamento.h"

#include <QStringList>

namespace ne::payments {
namespace {

using Opcoes = std::vector<Opcao>;

Opcoes Lista(std::initializer_list<std::pair<const char*, const char*>> itens)
{
    Opcoes opcoes;
    for (const auto& [valor, legenda] : itens)
        opcoes.push_back({QString::fromLatin1(valor), QString::fromUtf8(legenda)});
    return opcoes;
}

bool Pagfor(int banco, const QString& leiaute) { return banco == 237 && leiaute != kLeiauteCnab240; }

const Opcoes kNenhuma;

} // namespace

const std::vector<Opcao>& FinalidadesCredito(int banco, const QString& leiautePagfor)
{
    static const Opcoes pagfor = Lista({
        {"1", "Crédito em Conta Corrente"}, {"2", "Pagamento de Aluguel/Condomínios"},
        {"3", "Pagamento de Duplicatas/Títulos"}, {"4", "Pagamento de Dividendos"},
        {"5", "Pagamento de Mensalidades Escolares"}, {"6", "Pagamento de Salários"},
        {"7", "Pagamento de Fornec/Honor."}, {"8", "Operações de Câmbio/Fundos/Bolsa Valores"},
        {"9", "Repasse Arrec./Pagto Tributos"}, {"10", "Transferência Internac. em Reais"},
        {"11", "DOC/TED para Poupança"}, {"12", "DOC/TED para Depósito Judicial"}, {"13", "Pensão Alimentícia"},
        {"14", "Restituição de Imposto de Renda"}, {"99", "Outros"},
    });
    static const Opcoes hsbc = Lista({
        {"10", "Pagamento de Dividendos"}, {"20", "Pagamento de Fornecedores"},
        {"22", "Paramento de Tributos de Impostos"}, {"34", "Pagamento de Empréstimos"},
        {"36", "Pagamento de Comissões"}, {"40", "Pagamento de Lojistas"},
        {"60", "Pagamento Despesas Viajante em Trânsito"}, {"61", "Pag. Adiantamento/Acerto despesa de Viagens"},
        {"62", "Reembolso de Despesas"}, {"70", "Reembolso Autorizado"},
        {"90", "Pagamento de Benefícios (Complementação Aposentaria/Pensão)"},
        {"91", "Pagamento Assistência Médica/Odontológica"}, {"92", "Pagamento PIS/PASEP"},
        {"95", "Pagamento da Guia da Previdência Social"}, {"30", "Pagamento Salário"},
        {"31", "Pagamento Adiantamento Salário"}, {"32", "Pagamento Décimo Terceiro"}, {"33", "Pagamento de Férias"},
        {"39", "Pagamento Aposentadoria/Outras"},
    });
    static const Opcoes brasil = Lista({
        {"20", "Pagamento Fornecedor"}, {"30", "Pagamento Salários"}, {"50", "Pagamento Sinistros Segurados"},
        {"60", "Pagamento Despesas Viajante em Trânsito"}, {"70", "Pagamento Autorizado"},
        {"75", "Pagamento Credenciados"}, {"80", "Pagto Representantes/Vendedores Autorizados"},
        {"90", "Pagamento Benefícios"}, {"98", "Pagamento Diversos"}, {"22", "Pagamento de Contas, Tributos e Impostos"},
    });
    static const Opcoes real = Lista({
        {"03", "Bloqueto Eletrônico"}, {"10", "Pagamento Dividendos"}, {"14", "Consulta de Tributos a pagar"},
        {"20", "Pagamento Fornecedor"}, {"22", "Pagamento de Contas, Tributos e Impostos"},
        {"29", "Alegação do Sacado"}, {"30", "Pagamento Salários"}, {"50", "Pagamento Sinistros Segurados"},
        {"60", "Pagamento Despesas Viajante em Trânsito"}, {"70", "Pagamento Autorizado"},
        {"75", "Pagamento Credenciados"}, {"80", "Pagamento Representantes/Vendedores Autorizados"},
        {"90", "Pagamento Benefícios"}, {"98", "Pagamentos Diversos"},
    });
    static const Opcoes unibanco = Lista({
        {"1", "Pagamento Salários"}, {"2", "Pagamento de Fornecedores"}, {"3", "Pagamento de Terceiros"},
        {"4", "Seviços"}, {"7", "Ordem de Pagamento"}, {"8", "Cheque Administrativo"},
    });
    static const Opcoes itau = Lista({
        {"10", "Dividendos"}, {"15", "Debêntures"}, {"20", "Fornecedores"}, {"22", "Tributos"}, {"30", "Salários"},
        {"40", "Fundos De Investimentos"}, {"50", "Sinistros De Seguros"}, {"60", "Despesas Viajante Em Trânsito"},
        {"80", "Representantes Autorizados"}, {"90", "Benefícios"}, {"98", "Diversos"},
    });
    static const Opcoes santander = Lista({
        {"03", "Bloqueto Eletrônico"}, {"10", "Pagamento Dividendos"}, {"14", "Consulta de Tributos a Pagar"},
        {"20", "Pagamento Fornecedor"}, {"22", "Pagamento de Contas, Tributos e Impostos"},
        {"29", "Alegação do Sacado"}, {"50", "Pagamento Sinistros Segurados"},
        {"60", "Pagamento Despesas Viajante em Trânsito"}, {"70", "Pagamento Autorizado"},
        {"75", "Pagamento Credenciados"}, {"80", "Pagamento Representantes/Vendedores"},
        {"90", "Pagamento Benefícios"}, {"98", "Pagamentos Diversos"},
    });
    static const Opcoes bradesco = Lista({
        {"01", "Crédito em Conta"}, {"02", "Pagamento de Aluguel/Condomínio"}, {"03", "Pagamento de Duplicata/Títulos"},
        {"04", "Pagamento de Dividendos"}, {"05", "Pagamento de Mensalidade Escolar"}, {"06", "Pagamento de Salários"},
        {"07", "Pagamento a Fornecedores"}, {"08", "Operações de Câmbios/Fundos/Bolsa de Valores"},
        {"09", "Repasse de Arrecadação/Pagamento de Tributos"}, {"10", "Transferência Internacional em Real"},
        {"11", "DOC para Poupança"}, {"12", "DOC para Depósito Judicial"}, {"13", "Outros"},
        {"16", "Pagamento de bolsa auxílio"}, {"17", "Remuneração à cooperado"}, {"18", "Pagamento de honorários"},
        {"19", "Pagamento de prebenda (Remuneração a padres e sacerdotes)"},
    });
    switch (banco) {
    case 237: return Pagfor(banco, leiautePagfor) ? pagfor : bradesco;
    case 399: return hsbc;
    case 1: return brasil;
    case 356: return real;
    case 409: return unibanco;
    case 341: return itau;
    case 33: return santander;
    default: return kNenhuma;
    }
}

const std::vector<Opcao>& CamarasCompensacao(int banco)
{
    static const Opcoes docTed = Lista({{"700", "DOC"}, {"018", "TED"}});
    static const Opcoes unibanco = Lista({{"5", "DOC"}, {"7", "TED"}, {"8", "TED Especial"}});
    static const Opcoes santander = Lista({{"018", "TED CIP"}, {"810", "TED STR"}, {"700", "DOC"}, {"888", "TED CIP ou STR"}});
    static const Opcoes banrisul = Lista({{"700", "DOC"}, {"018", "TED"}, {"009", "PIX"}});
    static const Opcoes safra = Lista({{"01", "DOC"}, {"02", "TED"}, {"03", "CC"}});
    switch (banco) {
    case 399:
    case 1:
    case 356:
    case 756:
    case 637:
    case 748: return docTed;
    case 409: return unibanco;
    case 33: return santander;
    case 41: return banrisul;
    case 422: return safra;
    default: return kNenhuma;
    }
}

const std::vector<Opcao>& TiposContaCredito(int banco, const QString& leiautePagfor, bool docTed)
{
    static const Opcoes simples = Lista({{"1", "1 - Conta Corrente"}, {"2", "2 - Poupança"}});
    static const Opcoes docTedPagfor = Lista({
        {"01", "Conta Corrente Individual"}, {"02", "Conta Poupança Individual"},
        {"03", "Cota Depósito judicial/Dep. consignação Individual"}, {"11", "Conta Corrente Conjunta"},
        {"12", "Conta Poupança Conjunta"}, {"13", "Conta depósito judicial/Dep. consignação conjunta"},
    });
    static const Opcoes santander = Lista({{"CC", "1 - Conta Corrente"}, {"PP", "2 - Poupança"}});
    if (Pagfor(banco, leiautePagfor))
        return docTed ? docTedPagfor : simples;
    if (banco == 399)
        return simples;
    if (banco == 33)
        return santander;
    return kNenhuma;
}

bool FinalidadesDoBanco(int banco)
{
    return banco == 41 || banco == 637 || banco == 748 || banco == 756;
}

namespace {
const std::pair<const char*, const char*> kFiliaisCitibank[] = {
    {"001", "SÃO PAULO"}, {"003", "RIO DE JANEIRO"}, {"004", "CAMPINAS"}, {"006", "RECIFE"},
    {"007", "SALVADOR"}, {"008", "BRASILIA"}, {"009", "BELO HORIZONTE"}, {"010", "CURITUBA"},
    {"011", "PORTO ALEGRE"}, {"016", "RIBEIRÃO PRETO"}, {"021", "CAMPO GRANDE"},
};
}

QString FilialCitibank(const QString& codigo)
{
    for (const auto& [c, nome] : kFiliaisCitibank)
        if (codigo.trimmed() == QLatin1String(c))
            return QString::fromUtf8(nome);
    return {};
}

namespace {
struct CodigoGps {
    int codigo;
    const char* descricao;
    char tipoDocumento;
};
// The GPS payment codes, each with the kind of identifier it is paid
// under (the Unibanco tax sub-tab's "Tipo Documento").
const CodigoGps kCodigosGps[] = {
    {1201, "Recolhimento GPS DEBCAD", '1'},
    {3204, "Recolhimento GPS DEBCAD", '1'},
    {4006, "Pagamento de Débito DEBCAD (Preenchimento exclusivo pelo INSS)", '1'},
    {6440, "Recolhimento GPS DEBCAD", '1'},
    {6009, "Pagamento de Dívida Ativa Débito - Referência (Preenchimento exclusivo pelo INSS)", '2'},
    {6106, "Recolhimento GPS Referência", '2'},
    {6203, "Recolhimento GPS Referência", '2'},
    {6300, "Recolhimento GPS Referência", '2'},
    {8001, "Recolhimento GPS Referência", '2'},
    {8109, "Recolhimento GPS Referência", '2'},
    {8133, "Recolhimento GPS Referência", '2'},
    {8141, "Recolhimento GPS Referência", '2'},
    {8150, "Recolhimento GPS Referência", '2'},
    {8168, "Recolhimento GPS Referência", '2'},
    {8176, "Recolhimento GPS Referência", '2'},
    {8206, "Recolhimento GPS Referência", '2'},
    {8257, "Recolhimento GPS Referência", '2'},
    {2003, "Recolhimento GPS CNPJ", '3'},
    {2011, "Recolhimento GPS CNPJ", '3'},
    {2020, "Recolhimento GPS CNPJ", '3'},
    {2100, "Empresas em Geral CNPJ", '3'},
    {2119, "Recolhimento GPS CNPJ", '3'},
    {2305, "Recolhimento GPS CNPJ", '3'},
    {2402, "Recolhimento GPS CNPJ", '3'},
    {2437, "Recolhimento GPS CNPJ", '3'},
    {2445, "Recolhimento GPS CNPJ", '3'},
    {2500, "Recolhimento GPS CNPJ", '3'},
    {2607, "Recolhimento GPS CNPJ", '3'},
    {2615, "Recolhimento GPS CNPJ", '3'},
    {2631, "Contribuição retida sobre a NF/Fatura da Empresa Prestadora de Serviço CNPJ", '3'},
    {2640, "Recolhimento GPS CNPJ", '3'},
    {2909, "Recolhimento GPS CNPJ", '3'},
    {2917, "Recolhimento GPS CNPJ", '3'},
    {3000, "Recolhimento GPS CNPJ", '3'},
    {4103, "Recolhimento GPS CNPJ", '3'},
    {4316, "Recolhimento GPS CNPJ", '3'},
    {5037, "Recolhimento GPS CNPJ", '3'},
    {5045, "Recolhimento GPS CNPJ", '3'},
    {5053, "Recolhimento GPS CNPJ", '3'},
    {5061, "Recolhimento GPS CNPJ", '3'},
    {5088, "Recolhimento GPS CNPJ", '3'},
    {5096, "Recolhimento GPS CNPJ", '3'},
    {5100, "Recolhimento GPS CNPJ", '3'},
    {5118, "Recolhimento GPS CNPJ", '3'},
    {5126, "Recolhimento GPS CNPJ", '3'},
    {5134, "Recolhimento GPS CNPJ", '3'},
    {6408, "Recolhimento GPS CNPJ", '3'},
    {2208, "Empresas em Geral CEI", '6'},
    {2216, "Recolhimento GPS CEI", '6'},
    {2321, "Recolhimento GPS CEI", '6'},
    {2429, "Recolhimento GPS CEI", '6'},
    {2658, "Recolhimento GPS CEI", '6'},
    {2682, "Recolhimento GPS CEI", '6'},
    {2704, "Recolhimento GPS CEI", '6'},
    {2712, "Recolhimento GPS CEI", '6'},
    {2801, "Recolhimento GPS CEI", '6'},
    {2810, "Recolhimento GPS CEI", '6'},
    {3107, "Recolhimento GPS CEI", '6'},
    {6432, "Recolhimento GPS CEI", '6'},
    {1007, "Contribuinte Individual - Recolhimento Mensal - NIT/PIS/PASEP", '7'},
    {1104, "Recolhimento GPS NIT/PIS/PASEP", '7'},
    {1120, "Recolhimento GPS NIT/PIS/PASEP", '7'},
    {1147, "Recolhimento GPS NIT/PIS/PASEP", '7'},
    {1406, "Recolhimento GPS NIT/PIS/PASEP", '7'},
    {1457, "Recolhimento GPS NIT/PIS/PASEP", '7'},
    {1503, "Recolhimento GPS NIT/PIS/PASEP", '7'},
    {1554, "Recolhimento GPS NIT/PIS/PASEP", '7'},
    {1600, "Recolhimento GPS NIT/PIS/PASEP", '7'},
    {1651, "Recolhimento GPS NIT/PIS/PASEP", '7'},
    {1708, "Recolhimento GPS NIT/PIS/PASEP", '7'},
    {6467, "Recolhimento GPS NIT/PIS/PASEP", '7'},
    {6459, "Recolhimento GPS NB", '8'},
    {9008, "Devolução de Benefício NB (Preenchimento exclusivo pelo INSS)", '8'},
    {9016, "Recolhimento GPS NB", '8'},
    {4200, "Pagamento de Débito Administrativo Número do Título de Cobrança (Preenchimento exclusivo pelo INSS)", '9'},
    {4308, "Recolhimento GPS Número do Título de Cobrança", '9'},
};
} // namespace

QString SqlTipoDocUnb()
{
    // Constant rows: nothing typed by the user goes into this text.
    QStringList selects;
    for (const CodigoGps& c : kCodigosGps)
        selects << QStringLiteral("SELECT %1%2 \"Código\", '%3' \"Descrição\", '%4' \"Tipo documento\" FROM DUAL")
                       .arg(selects.isEmpty() ? QStringLiteral("/*PRG #6018 */ ") : QString())
                       .arg(c.codigo)
                       .arg(QString::fromUtf8(c.descricao), QChar::fromLatin1(c.tipoDocumento));
    return selects.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY 3");
}

QString SqlFiliaisCitibank()
{
    // Constant rows: nothing typed by the user goes into this text.
    QStringList selects;
    for (const auto& [codigo, nome] : kFiliaisCitibank)
        selects << QStringLiteral("SELECT %1'%2' \"Código\", '%3' \"Filial\" FROM DUAL")
                       .arg(selects.isEmpty() ? QStringLiteral("/*PRG #6018 */ ") : QString(), QLatin1String(codigo),
                            QString::fromUtf8(nome));
    return selects.join(QStringLiteral(" UNION ALL "));
}

RegraSaidaBanco RegraSaidaBancoFavorecido(int banco, const QString& leiautePagfor)
{
    switch (banco) {
    case 41:
    case 422:
    case 637:
    case 756: return {SaidaBancoFavorecido::Recusa, QStringLiteral("Banco do Fornecedor não Localizado! Por favor, verifique!")};
    case 748: return {SaidaBancoFavorecido::Recusa, QStringLiteral("Banco do fornecedor não localizado! Por favor, verifique.")};
    case 399: return {SaidaBancoFavorecido::Ignora, {}};
    case 1: return {SaidaBancoFavorecido::LimpaSemCamara, {}};
    case 237:
        if (Pagfor(banco, leiautePagfor))
            return {SaidaBancoFavorecido::Ignora, {}};
        return {SaidaBancoFavorecido::Avisa, QStringLiteral("Banco não encontrado. Verifique!")};
    default: return {SaidaBancoFavorecido::Limpa, {}};
    }
}

} // namespace ne::payments
