#pragma once
// The rules of a payable that need no window and no database: instalment
// numbers, due dates and amounts, the carrier's freight plan split, the net
// amount of a payable on a given day, the late charges of a receipt, the
// receipt's texts and the name an attachment is opened under.
#include "platform/util/decimal.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace ne::payables {

// ---------------------------------------------------------------- instalments

// How the due dates of the instalments are spread from the base date.
enum class ModoPrazo {
    DataFixa,      // every instalment on the base date
    DiaFixo,       // one a month, on a fixed day of the month
    ProjecaoDias,  // one every N days
};

// The numbers of `quantidade` instalments of a payable numbered `origem`. The
// payable itself counts as the first: "123-1" gives "123-2", "123-3" ...;
// "123/1/2024" gives "123-2/2024" (the part after a second separator stays
// as a suffix); "NF-A" gives "NF-1" ...; a number without a separator is the
// prefix of its instalments: "123" gives "123-2", "123-3" ...
std::vector<QString> NumerosParcelas(const QString& origem, int quantidade);

// The same day of the month `meses` months later; a day the target month
// lacks, or the last day of a month, gives the target month's last day
// (2024-01-31 + 1 = 2024-02-29, + 2 = 2024-03-31).
QDate SomaMeses(const QDate& data, int meses);

// The due dates of `quantidade` instalments from `base`. `dias` is the gap of
// ProjecaoDias; `diaFixo` (1 to 31) the day of the month of DiaFixo, the base
// date's own day (month ends kept) when not given; a day the month lacks
// falls on its last day.
std::vector<QDate> VencimentosParcelas(ModoPrazo modo, const QDate& base, int quantidade, int dias,
                                       std::optional<int> diaFixo = std::nullopt);

// A count typed by the user: a whole number from 1 to 999, blanks around it
// ignored; nothing for anything else (the caller says what is expected).
std::optional<int> LeQuantidade(const QString& texto);

// The amount of the last instalment of an invoice's payable: what the
// invoice total still lacks after every other payable of the invoice,
// counted in cents, when that is positive; otherwise the payable's amount.
Decimal ValorUltimaParcela(const Decimal& valorTitulo, const Decimal& totalNota, const Decimal& somaTitulosNota);

// The carrier's freight plan: the payables' amounts for the plan's
// percentages over what the invoice still has open, the withheld taxes
// (rounded to cents) borne once by the plan. Each amount is rounded to cents
// half-to-even, the last takes the remainder, so the amounts add up to
// open − withheld exactly.
std::vector<Decimal> ValoresPlanoFrete(const Decimal& aberto, const Decimal& retido,
                                       const std::vector<Decimal>& percentuais);

// ----------------------------------------------------------- amounts of a day

struct DadosValorLiquido {
    Decimal valor;
    Decimal abatimento;
    Decimal multa;
    Decimal moraDiaria;
    Decimal valorJuros;
    Decimal desconto;
    bool descontoPercentual = false;  // DESC_TIPO_DESCONTO '%'
    QDate dataDesconto;
    Decimal descontoDiario;
    Decimal taxaBoleto;
    QDate vencimentoOriginal;
    bool baixado = false;             // DATA_BAIXA set
};

// What the payable costs when paid on `hoje`: fine and late interest after
// the due date (a Saturday or Sunday due date paid on Monday is not late),
// the fixed interest always, the discount until its date or the daily
// discount before the due date, the slip fee; 0 for a settled payable.
Decimal ValorLiquido(const DadosValorLiquido& titulo, const QDate& hoje);

// The fine and the late interest a percentage gives over the amount.
Decimal MultaPorPercentual(const Decimal& valor, const Decimal& percentual);

// Late charges of a payment receipt on `hoje`: the fine once the first due
// date has passed, the late interest per day after it, the daily discount
// per day before it.
struct EncargosRecibo {
    Decimal multa;
    Decimal mora;
    Decimal descontoDiario;
};
EncargosRecibo EncargosDoRecibo(const Decimal& multa, const Decimal& moraDiaria, const Decimal& descontoDiario,
                                const QDate& vencimentoOriginal, const QDate& hoje);

// ------------------------------------------------------------------ receipts

// A document number as it is stored: the symbols banks refuse become '.',
// accented vowels lose their accent; 'ç' and everything else stay.
QString NumeroTituloLimpo(const QString& texto);

// A numeric complement of an occurrence; text that is no number counts as
// nothing.
Decimal ComplementoNumerico(const QString& texto);

// An amount written out in Portuguese words, in reais and centavos:
// 1234.56 = "mil, duzentos e trinta e quatro reais e cinquenta e seis centavos".
QString ValorPorExtenso(const Decimal& valor);

// "16 de dezembro de 2026": the payment date, or `hoje` when there is none or
// it lies before 1970 or more than ten years ahead.
QString DataRecibo(const QDate& pagamento, const QDate& hoje);

// ---------------------------------------------------- settlements per currency

// The currencies the payment history shows a payable's settlements in beside
// the national one: the symbol of the configuration's foreign currency 1,
// how the company counts foreign payments (CONTA_MOEDA_INTERNACIONAL: 0 by
// the configuration's foreign currencies, 1 by the currency each payment
// was made in), and the symbols of the payable's first two payment
// currencies other than the national one (empty when there are none).
struct MoedasLiquidacao {
    QString cifraEstrangeira1;
    int contaMoedaInternacional = 0;
    QString cifraPagamento1;
    QString cifraPagamento2;
};

// The foreign "Liquidado" lines of the history and the symbol each one is
// captioned with: none when nothing was ever settled abroad; the
// configuration's currency alone when the payable has no foreign payment
// currency and the company does not count by payment currency; otherwise a
// line per foreign payment currency the payable has.
struct LinhasLiquidadoEstrangeiro {
    bool primeira = false;
    QString cifraPrimeira;
    bool segunda = false;
    QString cifraSegunda;
};
LinhasLiquidadoEstrangeiro LinhasLiquidado(const MoedasLiquidacao& moedas);

// What a foreign "Liquidado" line sums: counted by the configuration's
// currencies, that currency's total, or the payment currency's when the
// configuration's is nothing; counted by payment currency, its total.
Decimal LiquidadoEstrangeiro(int contaMoedaInternacional, const Decimal& daConfiguracao,
                             const Decimal& daMoedaPagamento);

// ---------------------------------------------------------------- attachments

// The name a stored attachment is written under in the temporary folder:
// blanks and the characters a file name cannot hold become "_", the
// extension (from the last point) kept: "Nota fiscal 12.3.pdf" becomes
// "Nota_fiscal_12_3.pdf", "pdf.relatorio.pdf" becomes "pdf_relatorio.pdf".
QString NomeArquivoTemporario(const QString& nomeArquivo);

} // namespace ne::payables
