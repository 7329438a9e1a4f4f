#pragma once
// The expedition file a customer asks for with each of its notes: the
// shipped lines of the note laid out by the customer's layout (its fields,
// their order and each field's mask), in one of the layout's formats:
// "F" fixed width, "P" separated by ";", "I" by "|", "T" by ",", "E" a CSV
// with a header line, "J" a JSON array. One writer serves both manager
// paths. Text is written in windows-1252, lines end in CR LF.
#include <QByteArray>
#include <QString>
#include <QVariant>

#include <stdexcept>
#include <vector>

namespace ne::edoc::expedicao {

// A field of the layout: the data view's column, its name in the file (the
// name also says its kind: "Texto Fixo...", "Data...", "Zeros...", "...HORA..."),
// and its mask (the text itself for a fixed text).
struct CampoLayout {
    QString campo;
    QString descricao;
    QString formato;
    bool numerico = false;  // the column holds numbers
};

// The note's rows, one value per layout field in the layout's order.
struct DadosExpedicao {
    std::vector<CampoLayout> campos;
    std::vector<std::vector<QVariant>> linhas;
};

// A field whose mask cannot format its value; `campo` is its position and
// name ("3 - Quantidade"), which the user's message names.
class EFormatoCampo : public std::runtime_error {
public:
    EFormatoCampo(const QString& campo, const QString& erro);
    const QString& Campo() const { return campo_; }
    const QString& Erro() const { return erro_; }

private:
    QString campo_;
    QString erro_;
};

// True for the layout formats a file is written in.
bool FormatoConhecido(const QString& formato);
// The file's extension for the format: ".txt", ".json" or ".csv".
QString ExtensaoArquivo(const QString& formato);

// The file's bytes. Throws EFormatoCampo naming the field in work.
QByteArray GerarArquivoLayout(const DadosExpedicao& dados, const QString& formato);

// ---- the value rules, also used alone
// N: the number through an Oracle-style number mask ("9" digit, "0" digit
// kept when zero, "." or "," the decimal separator, written as in the mask).
QString FormatarNumeroMascara(const QString& mascara, const QVariant& valor);
// H: a date-time through an Oracle-style date mask (DD, MM, YYYY, HH24, MI, SS ...).
QString FormatarHoraMascara(const QVariant& valor, const QString& mascara);
// X: the text right-padded with blanks to the mask's length (cut when
// longer); an empty value is one blank first.
QString CompletarComEspacos(const QString& formato, const QVariant& valor);
// K: the text through an edit mask ("0" digit, "9" digit or blank, "L"/"l"
// letter, "A"/"a" letter or digit, "C"/"c" any; "\" quotes; the rest is
// written as it stands), a blank where the text runs out.
QString AplicarMascaraEdicao(const QString& mascara, const QString& texto);
// D: a text that reads as dd/mm/yyyy (with or without the time) written
// through a date-time pattern (yyyy, yy, mm, dd, hh, nn, ss); empty when it
// is no such date.
QString FormatarComoData(const QString& texto, const QString& padrao);

// The text in windows-1252; a character it lacks becomes "?".
QByteArray TextoWindows1252(const QString& texto);

} // namespace ne::edoc::expedicao
