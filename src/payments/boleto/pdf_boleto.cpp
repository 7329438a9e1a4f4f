// The printed slip: the payer's receipt above the cut line, the compensation
// form below it with the bar code the bank's tellers and apps read; the PIX
// QR code and its copy-and-paste text on the receipt when the slip has one.
#include "payments/boleto/titulo.h"

#include "payments/boleto/campo_livre.h"

#include "core/u_vorna_desktop.h"
#include "platform/report/output_file.h"
#include "platform/report/page_sink.h"
#include "platform/report/report.h"
#include "platform/util/format.h"

#include <QDir>
#include <QStandardPaths>

namespace ne::payments::boleto {
namespace {

constexpr double kLargura = 189.6;  // the page's printable width less the pen, mm
constexpr double kLinha = 9;       // height of a row of boxes
// In the rows split at this column, the boxes to its left add up to 145 mm, for instance 28 + 37 +
// 20 + 15 + 45, and the right-hand box takes the remaining 44.6 mm. Changing a width means making
// up the difference in the same row.
constexpr double kColunaDireita = 145;  // where the right-hand column of the form starts

// A zero amount gives an empty string, so its box is printed blank instead of showing 0.00. That
// goes for the document's value as well as for discounts.
QString Dinheiro(const Decimal& valor)
{
    return valor.IsZero() ? QString() : FormatFloat(u"#,##0.00", valor);
}

QString Data(const QDate& data)
{
    // An invalid date gives an empty string, which leaves the box blank.
    return data.toString(QStringLiteral("dd/MM/yyyy"));
}

// The bank's code and its modulo-11 digit, as printed beside its name.
QString CodigoBancoComDigito(const QString& codigo)
{
    // The filling writes the bank as a plain number, so bank 1 arrives as "1" and has to become
    // "001" before its digit is worked out.
    const QString banco = codigo.trimmed().rightJustified(3, u'0');
    // A remainder of 9 gives digit 2. Remainders 0 and 1 would give 11 and 10, which don't fit in
    // one digit, so both print as 0.
    const int digito = 11 - Resto11(banco, 9);
    return banco + u'-' + QString::number(digito > 9 ? 0 : digito);
}

// The five groups of the typeable line: 5.5 5.6 5.6 1 14.
QString LinhaFormatada(const QString& linha)
{
    // Expects 47 bare digits, since the cuts are by position: 5 + 5 + 5 + 6 + 5 + 6 + 1 + 14. The
    // first ten, say 2379012345, become 23790.12345. A shorter text loses digits from its last
    // groups but keeps the separators.
    return linha.mid(0, 5) + u'.' + linha.mid(5, 5) + u' ' + linha.mid(10, 5) + u'.' + linha.mid(15, 6) + u' '
           + linha.mid(21, 5) + u'.' + linha.mid(26, 6) + u' ' + linha.mid(32, 1) + u' ' + linha.mid(33, 14);
}

QString Documento(const TgbPessoa& pessoa)
{
    const QString numero = pessoa.NumeroCPFCGC.trimmed();
    // Without a number the caption goes too, so no lone "CNPJ: " is printed.
    if (numero.isEmpty())
        return {};
    // Whatever is not a natural person is captioned as CNPJ. The number is printed as stored, with
    // no punctuation added.
    const bool fisica = pessoa.TipoInscricao == TTipoInscricao::tiPessoaFisica;
    return (fisica ? QStringLiteral("CPF: ") : QStringLiteral("CNPJ: ")) + numero;
}

QString NomeDe(const TgbPessoa& pessoa)
{
    // The registered name wins when it isn't blank. PreencheTitulo assigns one only to a
    // beneficiary collecting through correspondent 320, so in the other cases the plain name is
    // what prints.
    return pessoa.RazaoSocial.trimmed().isEmpty() ? pessoa.Nome : pessoa.RazaoSocial;
}

QString EnderecoDe(const TgbEndereco& endereco)
{
    // Blank parts are left out before joining, so a missing complement leaves no doubled " - "
    // between street and district.
    QStringList partes;
    for (const QString& parte : {endereco.Rua, endereco.Complemento, endereco.Bairro})
        if (!parte.trimmed().isEmpty())
            partes << parte.trimmed();
    QString texto = partes.join(QStringLiteral(" - "));
    if (!endereco.CEP.trimmed().isEmpty())
        texto += QStringLiteral("  CEP: ") + endereco.CEP;
    // The state is printed only along with a city, as in "Campinas/SP".
    if (!endereco.Cidade.trimmed().isEmpty())
        texto += u' ' + endereco.Cidade.trimmed() + u'/' + endereco.Estado;
    return texto;
}

QString EspecieDoc(TEspecieDocumento especie)
{
    switch (especie) {
    case TEspecieDocumento::edDuplicataMercantil: return QStringLiteral("DM");
    case TEspecieDocumento::edDuplicataMercantialIndicacao: return QStringLiteral("DMI");
    case TEspecieDocumento::edFatura: return QStringLiteral("FAT");
    }
    // A kind with no abbreviation above leaves its box blank.
    return {};
}

// A long text without spaces (the PIX copy-and-paste code) in lines of
// `largura` characters, so that it wraps inside its box.
QString EmLinhas(const QString& texto, int largura)
{
    QStringList linhas;
    // The last piece may be shorter: 200 characters at 90 a line give lines of 90, 90 and 20.
    // `largura` must be above zero or the loop would never advance.
    for (qsizetype i = 0; i < texto.size(); i += largura)
        linhas << texto.mid(i, largura);
    return linhas.join(u'\n');
}

// Places the slip's boxes, texts and codes on the one band of the page.
class Desenho {
public:
    // Only a reference is kept, so the band must outlive the drawing. Positions are in millimetres
    // from the band's top left corner.
    explicit Desenho(report::Band& band) : band_(band) {}

    // Answers the label it placed, so that a caller can go on to set what is not a parameter here,
    // such as word wrap.
    report::Label& Texto(const QRectF& caixa, const QString& texto, double pontos = 8, bool negrito = false,
                         Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignVCenter)
    {
        auto& label = band_.Add<report::Label>(Nome(), caixa, texto);
        label.SetFont(report::ReportFont(pontos, negrito));
        label.SetAlignment(alinhamento);
        label.SetPadding(1);
        return label;
    }

    // A box with its caption in small letters and its value below.
    void Campo(double x, double y, double largura, const QString& rotulo, const QString& valor,
               Qt::Alignment alinhamento = Qt::AlignLeft, double altura = kLinha)
    {
        band_.Add<report::Shape>(Nome(), QRectF(x, y, largura, altura)).SetPen(0.2);
        // The caption takes the top 3.1 mm of the box. The value starts at 3.2 and stops 0.2 short
        // of the bottom edge, which in a 9 mm row leaves it 5.6 mm.
        Texto(QRectF(x, y + 0.3, largura, 2.8), rotulo, 5.5);
        // The vertical alignment is added here, so callers pass a horizontal one only.
        auto& texto = Texto(QRectF(x, y + 3.2, largura, altura - 3.4), valor, 8, false, alinhamento | Qt::AlignTop);
        // Needed for values of more than one line, such as the payer with the address or the
        // instructions.
        texto.SetWordWrap(true);
    }

    // The bank takes the first 45 mm, its code and digit the next 22, and the typeable line the
    // remaining 122.6, aligned right. Callers go on 9 mm below `y`, clear of the rule that closes
    // the header.
    void Cabecalho(double y, const QString& banco, const QString& linha)
    {
        Texto(QRectF(0, y, 45, 8), QStringLiteral("Banco ") + banco.left(3), 11, true);
        band_.Add<report::Shape>(Nome(), QRectF(45, y, 0.1, 8), report::Shape::Kind::VerticalLine).SetPen(0.5);
        Texto(QRectF(45, y, 22, 8), CodigoBancoComDigito(banco), 13, true, Qt::AlignCenter);
        band_.Add<report::Shape>(Nome(), QRectF(67, y, 0.1, 8), report::Shape::Kind::VerticalLine).SetPen(0.5);
        Texto(QRectF(67, y, kLargura - 67, 8), linha, 10.5, true, Qt::AlignRight | Qt::AlignVCenter);
        band_.Add<report::Shape>(Nome(), QRectF(0, y + 7.5, kLargura, 1), report::Shape::Kind::HorizontalLine)
            .SetPen(0.5);
    }

    void Codigo(const QRectF& caixa, report::Symbology simbologia, const QString& dados)
    {
        band_.Add<report::BarcodeItem>(Nome(), caixa, simbologia).SetData(dados);
    }

    void Linha(double y, Qt::PenStyle estilo)
    {
        band_.Add<report::Shape>(Nome(), QRectF(0, y, kLargura, 1), report::Shape::Kind::HorizontalLine)
            .SetPen(0.2, estilo);
    }

private:
    // Items are numbered as they are placed: Boleto1, Boleto2 and so on. The count belongs to this
    // object, so a second Desenho on the same band would repeat the names.
    QString Nome() { return QStringLiteral("Boleto%1").arg(++itens_); }
    report::Band& band_;
    int itens_ = 0;
};

// What the slip's parts print more than once, worked out from the title once.
struct Impresso {
    // Has to stay the first member: ImpressoDe starts the struct with the bar code alone in
    // braces, and braces fill members in order.
    TgbCodigoBarra codigo;
    QString banco;
    QString linha;
    QString agenciaCodigo;
    QString nossoNumero;
    QString beneficiario;
    QString pagador;
    QString descontos;
};

// The five value boxes of the receipt's row and the form's right-hand column.
const QStringList& CaixasDeValor()
{
    // The discount caption must stay first. Both the receipt and the form put the discount in box
    // 0 and leave the others blank.
    static const QStringList kValores = {QStringLiteral("(-) Desconto/Abatimento"), QStringLiteral("(-) Outras Deduções"),
                                         QStringLiteral("(+) Mora/Multa"), QStringLiteral("(+) Outros Acréscimos"),
                                         QStringLiteral("(=) Valor Cobrado")};
    return kValores;
}

QString ComDigito(const QString& numero, const QString& digito)
{
    // A blank check digit drops the dash as well: "1234" with "5" gives "1234-5", without it
    // "1234".
    return digito.trimmed().isEmpty() ? numero.trimmed() : numero.trimmed() + u'-' + digito.trimmed();
}

// The code first: a slip that cannot be built leaves no file.
Impresso ImpressoDe(const TgbTitulo& t)
{
    Impresso i{t.CodigoBarra()};
    i.banco = t.Cedente.ContaBancaria.Banco.Codigo.trimmed();
    // The typeable line comes from the same result as the bar code, so the two printed forms
    // belong to one computation.
    i.linha = LinhaFormatada(i.codigo.LinhaDigitavel);
    const auto& conta = t.Cedente.ContaBancaria;
    i.agenciaCodigo = ComDigito(conta.CodigoAgencia, conta.DigitoAgencia) + u'/'
                      + ComDigito(t.Cedente.CodigoCedente, t.Cedente.DigitoCodigoCedente);
    i.nossoNumero = t.NossoNumeroImpresso();
    i.beneficiario = NomeDe(t.Cedente);
    i.pagador = NomeDe(t.Sacado) + QStringLiteral("   ") + Documento(t.Sacado) + u'\n' + EnderecoDe(t.Sacado.Endereco);
    // The filling sets either the discount or the rebate, by billing method, or neither. The sum
    // therefore shows whichever is there, and blank when both are zero.
    i.descontos = Dinheiro(t.ValorDesconto + t.ValorAbatimento);
    return i;
}

constexpr double kDireita = kLargura - kColunaDireita;  // width of the form's right-hand column

// The PIX QR code and its copy-and-paste text, when the slip has one.
double PixDoRecibo(Desenho& d, const TgbTitulo& t, double y)
{
    // Blank text means no PIX on this slip. `y` then comes back unchanged and the cut line and the
    // form move up by 40 mm.
    const QString brCode = t.QRCodePix().QrCode.trimmed();
    if (brCode.isEmpty())
        return y;
    d.Codigo(QRectF(4, y + 2, 34, 34), report::Symbology::QrCode, brCode);
    d.Texto(QRectF(44, y + 2, 146, 5), QStringLiteral("Pague com PIX"), 9, true);
    d.Texto(QRectF(44, y + 7, 146, 4), QStringLiteral("Pix Copia e Cola:"), 7);
    // The code has no spaces to wrap at, so it is broken every 90 characters first.
    d.Texto(QRectF(44, y + 11, 146, 25), EmLinhas(brCode, 90), 7, false, Qt::AlignLeft | Qt::AlignTop)
        .SetWordWrap(true);
    // The QR code ends 36 mm below `y`; the other 4 mm separate it from the cut line's caption.
    return y + 40;
}

// The payer's receipt down to the cut line; answers where the line is.
double ReciboDoPagador(Desenho& d, const TgbTitulo& t, const Impresso& i)
{
    d.Cabecalho(0, i.banco, i.linha);
    d.Texto(QRectF(0, 9, kLargura, 4), QStringLiteral("Recibo do Pagador"), 7, true, Qt::AlignRight | Qt::AlignVCenter);
    double y = 14;
    d.Campo(0, y, 100, QStringLiteral("Beneficiário"), i.beneficiario + QStringLiteral("   ") + Documento(t.Cedente));
    d.Campo(100, y, 45, QStringLiteral("Agência/Código do Beneficiário"), i.agenciaCodigo);
    d.Campo(kColunaDireita, y, kDireita, QStringLiteral("Vencimento"), Data(t.DataVencimento), Qt::AlignRight);
    y += kLinha;
    d.Campo(0, y, 50, QStringLiteral("Número do Documento"), t.NumeroDocumento);
    d.Campo(50, y, 50, QStringLiteral("Espécie"), QStringLiteral("R$"));
    d.Campo(100, y, 45, QStringLiteral("Nosso Número"), i.nossoNumero, Qt::AlignRight);
    d.Campo(kColunaDireita, y, kDireita, QStringLiteral("(=) Valor do Documento"), Dinheiro(t.ValorDocumento),
            Qt::AlignRight);
    y += kLinha;
    const QStringList& valores = CaixasDeValor();
    // Five equal boxes of 37.92 mm, which don't follow the column at 145 mm used by the rows
    // above.
    const double larguraValor = kLargura / double(valores.size());
    for (qsizetype v = 0; v < valores.size(); ++v)
        d.Campo(double(v) * larguraValor, y, larguraValor, valores[v], v == 0 ? i.descontos : QString(),
                Qt::AlignRight);
    y += kLinha;
    d.Campo(0, y, kLargura, QStringLiteral("Pagador"), i.pagador, Qt::AlignLeft, 12);
    y += 12;
    d.Texto(QRectF(100, y, 90, 4), QStringLiteral("Autenticação Mecânica"), 6, false, Qt::AlignRight | Qt::AlignVCenter);
    // `y` is 53 here, so the PIX block starts at 59. The cut line's caption then falls at 59
    // without PIX and at 99 with it.
    y = PixDoRecibo(d, t, y + 6);
    d.Texto(QRectF(0, y, kLargura, 3), QStringLiteral("Corte na linha pontilhada"), 5.5, false,
            Qt::AlignRight | Qt::AlignVCenter);
    d.Linha(y + 3, Qt::DashLine);
    // This is the caption's top; the dashed line is placed 3 mm lower. The caller adds 8 mm, which
    // puts the form's header 5 mm below the line's place.
    return y;
}

// The compensation form's rows of boxes above its instructions.
double DadosDaFicha(Desenho& d, const TgbTitulo& t, const Impresso& i, double y)
{
    d.Campo(0, y, kColunaDireita, QStringLiteral("Local de Pagamento"), t.LocalPagamento);
    d.Campo(kColunaDireita, y, kDireita, QStringLiteral("Vencimento"), Data(t.DataVencimento), Qt::AlignRight);
    y += kLinha;
    // The address goes on a second line of the same box, and only when the account asked for it,
    // since PreencheCedente leaves it unset otherwise.
    QString dadosBeneficiario = i.beneficiario + QStringLiteral("   ") + Documento(t.Cedente);
    if (!t.Cedente.EnderecoCedente.trimmed().isEmpty())
        dadosBeneficiario += u'\n' + t.Cedente.EnderecoCedente.trimmed();
    d.Campo(0, y, kColunaDireita, QStringLiteral("Beneficiário"), dadosBeneficiario);
    d.Campo(kColunaDireita, y, kDireita, QStringLiteral("Agência/Código do Beneficiário"), i.agenciaCodigo,
            Qt::AlignRight);
    y += kLinha;
    d.Campo(0, y, 28, QStringLiteral("Data do Documento"), Data(t.DataDocumento));
    d.Campo(28, y, 37, QStringLiteral("Nº do Documento"), t.NumeroDocumento);
    d.Campo(65, y, 20, QStringLiteral("Espécie Doc."), EspecieDoc(t.EspecieDocumento));
    d.Campo(85, y, 15, QStringLiteral("Aceite"),
            t.AceiteDocumento == TAceiteDocumento::adSim ? QStringLiteral("S") : QStringLiteral("N"));
    // The processing moment carries a time, and only its day is printed.
    d.Campo(100, y, 45, QStringLiteral("Data do Processamento"), Data(t.DataProcessamento.date()));
    d.Campo(kColunaDireita, y, kDireita, QStringLiteral("Nosso Número"), i.nossoNumero, Qt::AlignRight);
    y += kLinha;
    d.Campo(0, y, 28, QStringLiteral("Uso do Banco"), t.Cedente.ContaBancaria.UsoBanco);
    d.Campo(28, y, 22, QStringLiteral("Carteira"), t.Carteira);
    d.Campo(50, y, 15, QStringLiteral("Espécie"), QStringLiteral("R$"));
    // Quantity and unit value keep their captions but are printed without a value.
    d.Campo(65, y, 35, QStringLiteral("Quantidade"), {});
    d.Campo(100, y, 45, QStringLiteral("Valor"), {});
    d.Campo(kColunaDireita, y, kDireita, QStringLiteral("(=) Valor do Documento"), Dinheiro(t.ValorDocumento),
            Qt::AlignRight);
    return y + kLinha;
}

// The compensation form from its header at `y` to its bar code; answers
// where the form ends.
double FichaDeCompensacao(Desenho& d, const TgbTitulo& t, const Impresso& i, const QStringList& mensagens, double y)
{
    d.Cabecalho(y, i.banco, i.linha);
    y = DadosDaFicha(d, t, i, y + 9);
    // Kept because the right-hand boxes are drawn first and move `y`. The instructions box then
    // takes the height they used, 5 x 9 = 45 mm, so both columns end level even if the list of
    // boxes changes.
    const double instrucoesTopo = y;
    const QStringList& valores = CaixasDeValor();
    for (qsizetype v = 0; v < valores.size(); ++v) {
        d.Campo(kColunaDireita, y, kDireita, valores[v], v == 0 ? i.descontos : QString(), Qt::AlignRight);
        y += kLinha;
    }
    d.Campo(0, instrucoesTopo, kColunaDireita, QStringLiteral("Instruções (Texto de responsabilidade do beneficiário)"),
            mensagens.join(u'\n'), Qt::AlignLeft, y - instrucoesTopo);
    QString dadosPagador = i.pagador;
    // The drawer's line depends on the name alone; a document number without a name is not
    // printed.
    if (!t.SacadoAvalista.Nome.trimmed().isEmpty())
        dadosPagador += QStringLiteral("\nSacador/Avalista: ") + t.SacadoAvalista.Nome.trimmed() + QStringLiteral("   ")
                        + t.SacadoAvalista.NumeroCPFCGC;
    d.Campo(0, y, kLargura, QStringLiteral("Pagador"), dadosPagador, Qt::AlignLeft, 15);
    y += 15;
    d.Texto(QRectF(80, y, 110, 4), QStringLiteral("Autenticação Mecânica - Ficha de Compensação"), 6, false,
            Qt::AlignRight | Qt::AlignVCenter);
    // The bar code's own size and the quiet zone before it, as the banks
    // ask for the readers at their tellers.
    d.Codigo(QRectF(6, y + 5, 103, 13), report::Symbology::Interleaved2of5, i.codigo.Codigo);
    // The bar code starts 5 mm below `y` and is 13 high, which leaves 2 mm before the dashed line
    // of the delivery stub.
    return y + 20;
}

// The delivery stub the carrier brings back signed.
void ComprovanteDeEntrega(Desenho& d, const TgbTitulo& t, const Impresso& i, double y)
{
    // Starts with its own cut line and takes 33 mm in all. With PIX on the receipt the form ends
    // at 232 mm, so the stub runs down to 265.
    d.Linha(y, Qt::DashLine);
    y += 2;
    d.Texto(QRectF(0, y, kLargura, 4), QStringLiteral("Comprovante de Entrega"), 7, true,
            Qt::AlignRight | Qt::AlignVCenter);
    y += 4;
    d.Campo(0, y, 100, QStringLiteral("Beneficiário"), i.beneficiario);
    d.Campo(100, y, 45, QStringLiteral("Nosso Número"), i.nossoNumero, Qt::AlignRight);
    d.Campo(kColunaDireita, y, kDireita, QStringLiteral("Vencimento"), Data(t.DataVencimento), Qt::AlignRight);
    y += kLinha;
    d.Campo(0, y, 100, QStringLiteral("Pagador"), NomeDe(t.Sacado));
    d.Campo(100, y, 45, QStringLiteral("Nº do Documento"), t.NumeroDocumento);
    d.Campo(kColunaDireita, y, kDireita, QStringLiteral("(=) Valor do Documento"), Dinheiro(t.ValorDocumento),
            Qt::AlignRight);
    y += kLinha;
    // The last two boxes carry no value: the receiver fills them in by hand.
    d.Campo(0, y, 50, QStringLiteral("Data do Recebimento"), {});
    d.Campo(50, y, kLargura - 50, QStringLiteral("Assinatura do Recebedor"), {});
}

} // namespace

QString TgbTitulo::GerarPDF(const QString& chaveTitulo, const QStringList& mensagens, const QString& pasta) const
{
    // Runs before the output file is opened, so a failure in the bar code stops the method with
    // nothing written to the folder.
    const Impresso impresso = ImpressoDe(*this);
    report::Report relatorio;
    relatorio.SetTitle(QStringLiteral("Boleto ") + NumeroDocumento);
    // One band as tall as the printable page holds the whole slip, and every position is counted
    // from its top.
    report::Band& pagina = relatorio.AddBand(report::BandKind::Detail, QStringLiteral("Boleto"),
                                              relatorio.Page().PrintableHeight());
    Desenho d(pagina);
    const double corte = ReciboDoPagador(d, *this, impresso);
    const double fimDaFicha = FichaDeCompensacao(d, *this, impresso, mensagens, corte + 8);
    if (ImprimeComprovanteEntrega == TImprimeComprovanteEntrega::aSim)
        ComprovanteDeEntrega(d, *this, impresso, fimDaFicha);

    // Without a folder the slip goes to the system's temporary directory.
    const QString destino = pasta.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::TempLocation) : pasta;
    // The title's key follows the document number, so two titles with the same number get separate
    // files: number 123 and key 45 give Boleto_123_45.pdf.
    const QString nome = core::NomeArquivoValido(NumeroDocumento.trimmed() + u'_' + chaveTitulo.trimmed());
    const QString caminho = QDir(destino).filePath(QStringLiteral("Boleto_") + nome + QStringLiteral(".pdf"));
    report::OutputFile arquivo(caminho);
    {
        // The sink lives in its own block so that it is destroyed, and done writing to the file's
        // device, before Commit runs.
        report::PdfSink pdf(arquivo.Device(), relatorio.Title());
        relatorio.Render(pdf);
    }
    // Reached only when rendering did not throw, so the path is answered only for a committed
    // file.
    arquivo.Commit();
    return caminho;
}

} // namespace ne::payments::boleto
