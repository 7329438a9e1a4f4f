// The DANFC-e of a 100-item NFC-e on the band engine, in PDFs per second,
// beside QPdfWriter drawing the same lines as plain text (the floor of any
// 80 mm PDF of that coupon).
#include "edoc/nativo/danfce.h"
#include "edoc/nativo/lote_nfe_fixture.h"
#include "edoc/nativo/motor_nfce.h"

#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace ne;
using namespace ne::edoc::nativo;

namespace {

// The plain-text benchmark writes totals that follow from this number as fixed text: 100 items at
// 10,00 make its 1.000,00.
constexpr int kItens = 100;

// The coupon signed with its QR code, as the engine's processed file holds it.
const QByteArray& CupomProcessado()
{
    // Made once, on the first call, and then handed out by reference. The benchmark calls it
    // before its loop, so converting and signing are not timed.
    static const QByteArray xml = [] {
        const QByteArray cnpj = test::TestPki::Get().cnpj.toLatin1();
        // The variables carry the test certificate's CNPJ in their names and are set before the
        // engine is built, as the QR code is made from them.
        qputenv("NE_NFCE_CSC_ID_" + cnpj + "_PRODUCAO", "1");
        qputenv("NE_NFCE_CSC_" + cnpj + "_PRODUCAO", "CSC-DE-BANCADA-0001");
        qputenv("NE_NFCE_URL_QRCODE_SC_PRODUCAO", "https://sat.sef.sc.gov.br/nfce/consulta");
        qputenv("NE_NFCE_URL_CHAVE_SC_PRODUCAO", "https://sat.sef.sc.gov.br/nfce/consulta");
        MotorNFCe motor(ConfiguracaoDeTeste());
        const QByteArray lote = motor.AssinarNota(motor.ConverterLoteParaXml(CupomTX2(77, "1", kItens).join("\n")));
        // Cuts the note out of its lot, from the opening tag to the end of the closing one; the 6
        // is the length of "</NFe>".
        const qsizetype inicio = lote.indexOf("<NFe ");
        // The protocol is written by hand, so no SEFAZ is needed; status 100 marks the note as
        // authorised.
        return "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">" +
               lote.mid(inicio, lote.indexOf("</NFe>") + 6 - inicio) +
               "<protNFe versao=\"4.00\"><infProt><nProt>342000000000077</nProt><cStat>100</cStat>"
               "<dhRecbto>2026-12-10T10:00:05-03:00</dhRecbto></infProt></protNFe></nfeProc>";
    }();
    return xml;
}

void BM_DanfceDe100Itens(benchmark::State& state)
{
    QTemporaryDir pasta;
    const QByteArray& xml = CupomProcessado();
    // Every turn writes over the same file, so the time includes writing to disk, as it does in
    // the plain-text benchmark.
    for (auto _ : state)
        ExportarDanfce(xml, pasta.filePath(QStringLiteral("danfce.pdf")));
    // This kind of counter multiplies the 1 by the number of iterations before dividing by the
    // time, which gives PDFs per second.
    state.counters["PDFs/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_BaseQPdfWriterTextoPuro(benchmark::State& state)
{
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("texto.pdf"));
    for (auto _ : state) {
        QPdfWriter pdf(arquivo);
        pdf.setPageSize(QPageSize(QSizeF(80, 297), QPageSize::Millimeter));
        // Resolution and page size are set before the painter opens, because y and height() count
        // in these dots: at 300 per inch a line of 30 is 2.54 mm.
        pdf.setResolution(300);
        // Declared after pdf, so it is destroyed first and the document is finished within the
        // iteration.
        QPainter pintor(&pdf);
        pintor.setFont(QFont(QStringLiteral("Sans"), 6));
        const int linha = 30;
        int y = 60;
        // Checks for room before drawing, so a line is not split between pages. The 207 lines need
        // 6210 dots and 297 mm hold about 3508, so a page break does occur.
        const auto escreve = [&](const QString& texto) {
            if (y > pdf.height() - linha) {
                pdf.newPage();
                y = 60;
            }
            pintor.drawText(0, y, texto);
            y += linha;
        };
        for (const char* cabecalho : {"Frigorifico Teste", "CNPJ: 11.222.333/0001-81 IE: 255000001",
                                      "Documento Auxiliar da Nota Fiscal de Consumidor Eletronica"})
            escreve(QString::fromLatin1(cabecalho));
        for (int i = 0; i < kItens; ++i) {
            escreve(QStringLiteral("%1  Carne bovina").arg(100 + i));
            escreve(QStringLiteral("1,000 KG 10,00 10,00"));
        }
        for (const char* total : {"QTD. TOTAL DE ITENS 100", "VALOR A PAGAR R$ 1.000,00", "Cartao de Credito 1.000,00",
                                  "4226 1211 2223 3300 0181 6500 1000 0000 7712 0000 0771"})
            escreve(QString::fromLatin1(total));
    }
    state.counters["PDFs/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

// No iteration count is fixed, so the library repeats each one until its time is steady enough to
// report.
BENCHMARK(BM_DanfceDe100Itens)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BaseQPdfWriterTextoPuro)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
