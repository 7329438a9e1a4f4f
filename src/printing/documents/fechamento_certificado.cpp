/*
 * Prints the closing block of sanitary certificates and transit guides at fixed places on a text
 * page. Each layout is a table of positions, and ImprimeFechamento walks the table chosen by block
 * and method, drops the entries whose condition does not hold, and asks TextoItem for the text of
 * the rest. Position and wording are thus kept apart: moving a field means editing a table, while
 * changing what it says means editing TextoItem. The tables are constant, and everything that
 * varies comes in through DadosFechamento or the installation settings.
 */
#include "printing/documents/fechamento_certificado.h"

#include "core/string_utils.h"
#include "platform/util/format.h"
#include "platform/util/settings.h"

namespace ne::printing {

namespace {

using I = ItemFechamento;
using Q = QuandoImprime;
using Tabela = std::vector<PosicaoFechamento>;

// Each entry gives item, line, column and, where needed, a condition; without one the struct's
// default applies. Entries are sent in table order, which is not strictly by line: the shipper on
// 28 comes before the city on 26. Pairs with opposite conditions place one item in two ways, so
// the consignee goes to column 89 or 99, not both.
const Tabela kCertificadoC = {
    {I::Notas, 23, 24}, {I::Serie, 23, 44}, {I::Peso, 23, 66}, {I::Quantidade, 23, 87}, {I::Graus, 23, 103},
    {I::PontoEmbarque, 26, 31}, {I::Remetente, 26, 95},
    {I::Embarcador, 28, 97},
    {I::CidadeEmpresa, 26, 37, Q::DadosLigados}, {I::NomeEmpresa, 26, 103, Q::DadosLigados},
    {I::TextoFirma, 27, 25},
    {I::Consignatario, 27, 89, Q::Diversos}, {I::Consignatario, 27, 99, Q::NaoDiversos},
    {I::Registro, 28, 47, Q::DadosLigados}, {I::NomeEmpresa, 28, 103, Q::DadosLigados},
    {I::Transporte, 29, 39, Q::DadosLigados}, {I::Transporte, 29, 28, Q::DadosDesligados},
    {I::Destino, 29, 96, Q::Diversos}, {I::Destino, 29, 92, Q::NaoDiversos},
    {I::HoraLacre, 30, 38}, {I::NumeroLacre, 30, 89},
    {I::Vias, 31, 79},
    {I::Dia, 34, 87}, {I::Mes, 34, 97}, {I::Ano, 34, 122},
};

// This variant has no loading point, sender or shipper. The consignee changes line as well as
// column: 27 for DIVERSOS, 26 for a single name. The destination needs no such pair and keeps one
// position.
const Tabela kCertificadoOutro = {
    {I::Notas, 23, 32}, {I::Serie, 23, 60}, {I::Peso, 23, 76}, {I::Quantidade, 23, 97}, {I::Graus, 23, 113},
    {I::CidadeEmpresa, 26, 37, Q::DadosLigados}, {I::NomeEmpresa, 26, 103, Q::DadosLigados},
    {I::TextoFirma, 27, 33},
    {I::Consignatario, 27, 103, Q::Diversos}, {I::Consignatario, 26, 95, Q::NaoDiversos},
    {I::Registro, 28, 47, Q::DadosLigados}, {I::NomeEmpresa, 28, 103, Q::DadosLigados},
    {I::Transporte, 29, 39, Q::DadosLigados}, {I::Transporte, 29, 35, Q::DadosDesligados},
    {I::Destino, 29, 96},
    {I::HoraLacre, 30, 47}, {I::NumeroLacre, 30, 100},
    {I::Vias, 31, 87},
    {I::Dia, 34, 94}, {I::Mes, 34, 106}, {I::Ano, 34, 135},
};

const Tabela kTevrinC = {
    {I::Notas, 23, 25}, {I::Serie, 23, 55}, {I::Peso, 23, 71}, {I::Quantidade, 23, 92}, {I::Graus, 23, 107},
    {I::PontoEmbarque, 24, 31}, {I::Remetente, 24, 95},
    {I::Embarcador, 26, 97}, {I::Origem, 26, 41},
    {I::CidadeEmpresa, 26, 37, Q::DadosLigados}, {I::NomeEmpresa, 26, 103, Q::DadosLigados},
    {I::TextoFirma, 25, 28},
    {I::Consignatario, 25, 98},
    {I::Registro, 28, 47, Q::DadosLigados}, {I::NomeEmpresa, 28, 103, Q::DadosLigados},
    {I::Transporte, 29, 39, Q::DadosLigados}, {I::Transporte, 27, 30, Q::DadosDesligados},
    {I::Destino, 27, 92},
    {I::HoraLacre, 28, 40}, {I::NumeroLacre, 28, 96}, {I::Vias, 29, 80},
    {I::Local, 32, 25},
    {I::Dia, 32, 77}, {I::Mes, 32, 95}, {I::Ano, 32, 126},
};

const Tabela kTevrinOutro = {
    {I::Notas, 23, 32}, {I::Serie, 23, 60}, {I::Peso, 23, 76}, {I::Quantidade, 23, 97}, {I::Graus, 23, 113},
    {I::CidadeEmpresa, 26, 37, Q::DadosLigados}, {I::NomeEmpresa, 26, 103, Q::DadosLigados},
    {I::TextoFirma, 27, 33},
    {I::Consignatario, 27, 103},
    {I::Registro, 28, 47, Q::DadosLigados}, {I::NomeEmpresa, 28, 103, Q::DadosLigados},
    {I::Transporte, 29, 39, Q::DadosLigados}, {I::Transporte, 28, 35, Q::DadosDesligados},
    {I::Destino, 27, 92, Q::Diversos}, {I::Destino, 29, 96, Q::NaoDiversos},
    {I::HoraLacre, 30, 47}, {I::NumeroLacre, 30, 100}, {I::Vias, 31, 87},
    {I::Dia, 34, 94}, {I::Mes, 34, 106}, {I::Ano, 34, 135},
};

// Uses the 35-character forms of shipper and company name and a two-digit year. Transport has a
// single entry, so its place does not depend on dadosLigados, although its text still does. There
// is no Registro entry, which matches the empty answer of RegistroFirma for this block.
const Tabela kHarlowickC = {
    {I::Notas, 24, 25}, {I::Serie, 24, 55}, {I::Peso, 24, 71}, {I::Quantidade, 24, 92}, {I::Graus, 24, 107},
    {I::PontoEmbarque, 26, 26}, {I::Remetente, 26, 87},
    {I::Embarcador35, 28, 87}, {I::Origem, 28, 27},
    {I::CidadeEmpresa, 28, 37, Q::DadosLigados},
    {I::TextoFirma, 27, 26},
    {I::Consignatario, 27, 90, Q::Diversos}, {I::Consignatario, 27, 87, Q::NaoDiversos},
    {I::NomeEmpresa35, 28, 103, Q::DadosLigados},
    {I::Transporte, 29, 26},
    {I::Destino, 29, 87},
    {I::HoraLacre, 30, 30}, {I::NumeroLacre, 30, 87}, {I::Vias, 31, 56},
    {I::Local, 34, 23},
    {I::Dia, 34, 70}, {I::Mes, 34, 93}, {I::AnoCurto, 34, 117},
};

// Keeps the signature, consignee, transport and destination places of kHarlowickC, but leaves out
// loading point, sender, shipper, origin and Local, and prints the year in full.
const Tabela kHarlowickOutro = {
    {I::Notas, 24, 25}, {I::Serie, 24, 28}, {I::Peso, 24, 92}, {I::Quantidade, 24, 92}, {I::Graus, 24, 107},
    {I::CidadeEmpresa, 28, 37, Q::DadosLigados},
    {I::TextoFirma, 27, 26},
    {I::Consignatario, 27, 90, Q::Diversos}, {I::Consignatario, 27, 87, Q::NaoDiversos},
    {I::NomeEmpresa35, 28, 103, Q::DadosLigados},
    {I::Transporte, 29, 26},
    {I::Destino, 29, 87},
    {I::HoraLacre, 30, 50}, {I::NumeroLacre, 30, 87}, {I::Vias, 31, 60},
    {I::Dia, 34, 75}, {I::Mes, 34, 95}, {I::Ano, 34, 120},
};

// Certificate and guide of the Dunmarrow firm share their positions.
const Tabela kDunmarrow = {
    {I::Notas, 38, 25}, {I::Serie, 38, 83}, {I::Graus, 38, 135},
    {I::PontoEmbarque, 41, 34}, {I::Remetente, 41, 101},
    {I::Consignatario, 42, 103},
    {I::Origem, 43, 41, Q::DadosDesligados},
    {I::Registro, 43, 41, Q::DadosLigados}, {I::NomeEmpresa, 43, 41, Q::DadosLigados},
    {I::Embarcador, 43, 100},
    {I::Transporte, 44, 33},
    {I::Destino, 44, 98},
    {I::HoraLacre, 45, 48},
    {I::NumeroLacre, 46, 30},
    {I::Vias, 47, 99},
    {I::Local, 51, 68}, {I::Dia, 51, 114}, {I::Mes, 51, 125}, {I::Ano, 51, 151},
};

// One table serves both methods. The origin uses its own item because a typed establishment may
// replace the composed one, and the date items are filled from the issue date rather than today.
const Tabela kHalvenor = {
    {I::Notas, 24, 25}, {I::Serie, 24, 55}, {I::Peso, 24, 71}, {I::Quantidade, 24, 89}, {I::Graus, 24, 107},
    {I::PontoEmbarque, 27, 28}, {I::Remetente, 27, 88},
    {I::Embarcador, 29, 90},
    {I::OrigemHalvenor, 29, 36},
    {I::CidadeEmpresa, 29, 37, Q::DadosLigados}, {I::NomeEmpresa, 29, 103, Q::DadosLigados},
    {I::TextoFirma, 28, 26},
    {I::Consignatario, 28, 90},
    {I::Registro, 29, 47, Q::DadosLigados}, {I::NomeEmpresa, 29, 103, Q::DadosLigados},
    {I::Transporte, 30, 39, Q::DadosLigados}, {I::Transporte, 30, 27, Q::DadosDesligados},
    {I::Destino, 30, 87},
    {I::HoraLacre, 31, 38}, {I::NumeroLacre, 31, 89},
    {I::Vias, 32, 78},
    {I::Local, 35, 28}, {I::Dia, 35, 73}, {I::Mes, 35, 96}, {I::Ano, 35, 121},
};

// Two independent flags decide, so an entry can depend on one of them but not on a combination. A
// value outside the enum is not printed.
bool DeveImprimir(QuandoImprime quando, const DadosFechamento& dados) {
    switch (quando) {
    case Q::Sempre: return true;
    case Q::DadosLigados: return dados.dadosLigados;
    case Q::DadosDesligados: return !dados.dadosLigados;
    case Q::Diversos: return dados.imprimeDiversos;
    case Q::NaoDiversos: return !dados.imprimeDiversos;
    }
    return false;
}

// Groups the place and date items, which ImprimeFechamento prints in the normal pitch instead of
// comp17. A new date item has to be added here too, or it will come out condensed.
bool LinhaDaData(ItemFechamento item) {
    return item == I::Local || item == I::Dia || item == I::Mes || item == I::Ano || item == I::AnoCurto;
}

} // namespace

// Returns a reference to a constant of this file, so nothing is copied and the result stays valid.
// The method matters for three blocks; the two Dunmarrow blocks and the Halvenor guide ignore it.
const std::vector<PosicaoFechamento>& TabelaFechamento(BlocoFechamento bloco, bool metodoC) {
    switch (bloco) {
    case BlocoFechamento::CertificadoSanitario: return metodoC ? kCertificadoC : kCertificadoOutro;
    case BlocoFechamento::GuiaTransitoTevrin: return metodoC ? kTevrinC : kTevrinOutro;
    case BlocoFechamento::GuiaTransitoTevrinHarlowick: return metodoC ? kHarlowickC : kHarlowickOutro;
    case BlocoFechamento::CertificadoSanitarioDunmarrow:
    case BlocoFechamento::GuiaTransitoDunmarrow: return kDunmarrow;
    case BlocoFechamento::GuiaTransitoHalvenor: return kHalvenor;
    }
    return kDunmarrow;
}

// The sanitary certificate and the first guide read the same setting, so changing it alters both.
// The Dunmarrow blocks get an empty text, and their table has no TextoFirma entry to print it.
QString TextoFirma(BlocoFechamento bloco) {
    switch (bloco) {
    case BlocoFechamento::CertificadoSanitario:
    case BlocoFechamento::GuiaTransitoTevrin:
        return InstallationSetting("NE_CERTIFICADO_FIRMA_TEVRIN", QStringLiteral("certificado/firma_tevrin"),
                                   QStringLiteral("FRIGORIFICO TEVRIN LTDA"));
    case BlocoFechamento::GuiaTransitoTevrinHarlowick:
        return InstallationSetting("NE_CERTIFICADO_FIRMA_HARLOWICK", QStringLiteral("certificado/firma_harlowick"),
                                   QStringLiteral("FRIGORIFICO TEVRIN LTDA - UNIDADE HARLOWICK"));
    case BlocoFechamento::GuiaTransitoHalvenor:
        return InstallationSetting("NE_CERTIFICADO_FIRMA_HALVENOR", QStringLiteral("certificado/firma_halvenor"),
                                   QStringLiteral("FRIGORIFICO HALVENOR S.A. - S.I.F. 3310"));
    default:
        return {};
    }
}

// The grouping differs from TextoFirma: here the Dunmarrow blocks have a setting and the Harlowick
// guide falls to the empty default. Adding a Registro entry to that guide's tables would print
// nothing until it gets a case here.
QString RegistroFirma(BlocoFechamento bloco) {
    switch (bloco) {
    case BlocoFechamento::CertificadoSanitario:
    case BlocoFechamento::GuiaTransitoTevrin:
        return InstallationSetting("NE_CERTIFICADO_REGISTRO_TEVRIN", QStringLiteral("certificado/registro_tevrin"),
                                   QStringLiteral("S.I.F. 1542"));
    case BlocoFechamento::CertificadoSanitarioDunmarrow:
    case BlocoFechamento::GuiaTransitoDunmarrow:
        return InstallationSetting("NE_CERTIFICADO_REGISTRO_DUNMARROW", QStringLiteral("certificado/registro_dunmarrow"),
                                   QStringLiteral("S.I.F. 2087"));
    case BlocoFechamento::GuiaTransitoHalvenor:
        return InstallationSetting("NE_CERTIFICADO_REGISTRO_HALVENOR", QStringLiteral("certificado/registro_halvenor"),
                                   QStringLiteral("S.I.F. 3310"));
    default:
        return {};
    }
}

QString TextoItem(ItemFechamento item, BlocoFechamento bloco, const DadosFechamento& d) {
    // Halvenor dates its guide by the note's issue.
    const QDate data = bloco == BlocoFechamento::GuiaTransitoHalvenor ? d.emissao : d.hoje;
    // An establishment "Matriz" with the number 123 gives "Matriz- S.I.F 123"; the hyphen follows
    // the name without a space.
    const QString origem = d.estabelecimentoOrigem + QStringLiteral("- S.I.F ") + d.sif;
    switch (item) {
    case I::Notas: return d.notas;
    case I::Serie: return d.serie;
    // Weight is formatted with three decimals and quantity with two, and the widths passed on, 15
    // and 10, belong to the column spacing in the tables.
    case I::Peso: return ne::core::EspacosEsquerda(ne::FormatFloat(u"#,##0.000", d.totalPeso), 15);
    case I::Quantidade: return ne::core::EspacosEsquerda(ne::FormatFloat(u"#,##0.00", d.totalQuantidade), 10);
    case I::Graus: return d.grau1 + QStringLiteral(" ") + d.grau2;
    case I::PontoEmbarque: return d.pontoEmbarque;
    case I::Remetente: return d.remetente;
    case I::Embarcador: return d.embarcador;
    // Cuts at 35 characters and leaves shorter names unchanged, without padding.
    case I::Embarcador35: return d.embarcador.left(35);
    case I::Origem: return origem;
    // A typed establishment replaces the whole composed text, including the S.I.F part.
    case I::OrigemHalvenor: return d.estabelecimentoDigitado.isEmpty() ? origem : d.estabelecimentoDigitado;
    case I::CidadeEmpresa: return d.cidadeEmpresa;
    case I::NomeEmpresa: return d.nomeEmpresa;
    case I::NomeEmpresa35: return d.nomeEmpresa.left(35);
    case I::TextoFirma: return TextoFirma(bloco);
    case I::Registro: return RegistroFirma(bloco);
    // The flag selects the wording here and, through the table conditions, the position. Both read
    // the same field, so the word DIVERSOS lands in the place meant for it.
    case I::Consignatario: return d.imprimeDiversos ? QStringLiteral("DIVERSOS") : d.consignatarioIni;
    case I::Transporte:
        // With dadosLigados set, "Caminhão" becomes "Rodoviário - Caminhão"; the longer text is
        // one reason to mind the column when moving this entry.
        return d.dadosLigados ? QStringLiteral("Rodoviário - ") + d.meioTransporte : d.meioTransporte;
    case I::Destino: return d.imprimeDiversos ? QStringLiteral("DIVERSOS") : d.destino;
    case I::HoraLacre: return d.horaLacre;
    case I::NumeroLacre: return d.numeroLacre;
    // Padded to at least two digits: 3 prints as 03, 12 as 12, and 120 is not cut.
    case I::Vias: return QStringLiteral("%1").arg(d.vias, 2, 10, QLatin1Char('0'));
    case I::Local: return ne::core::EspacosEsquerda(d.cidade, 24) + QStringLiteral(",");
    // An invalid date gives empty day, month and year, so the form keeps blanks instead of showing
    // zeros.
    case I::Dia: return data.isValid() ? QStringLiteral("%1").arg(data.day(), 2, 10, QLatin1Char('0')) : QString();
    case I::Mes: return data.isValid() ? ne::core::NomeMes(data.month()) : QString();
    case I::Ano: return data.isValid() ? QString::number(data.year()) : QString();
    case I::AnoCurto:
        // The remainder alone would turn 2007 into 7; the padding makes it 07.
        return data.isValid() ? QStringLiteral("%1").arg(data.year() % 100, 2, 10, QLatin1Char('0')) : QString();
    }
    return {};
}

// Prints one block in a single pass, with no state kept between calls. The caller chooses the
// block, and dados.metodoC picks the variant of its table.
void ImprimeFechamento(BlocoFechamento bloco, const DadosFechamento& dados, ne::report::ITextPrintEngine& engine) {
    for (const PosicaoFechamento& posicao : TabelaFechamento(bloco, dados.metodoC)) {
        if (!DeveImprimir(posicao.quando, dados))
            continue;
        // The caller's offset shifts columns only: with col 5, an entry at column 23 prints at 28
        // on its unchanged line. Empty texts are passed to the engine as well.
        engine.ImpF(posicao.linha, dados.col + posicao.coluna, TextoItem(posicao.item, bloco, dados),
                    LinhaDaData(posicao.item) ? ne::report::normal : ne::report::comp17);
    }
}

} // namespace ne::printing
