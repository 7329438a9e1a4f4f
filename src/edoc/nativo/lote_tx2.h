#pragma once
// The reader of a TX2 lot, the text in which the roads hand documents to the
// native engine: request lines ("NumLote=", "Formato=tx2",
// "ignorarmodo=true"), then documents between "INCLUIR" and "SALVAR", each
// with its field lines, items ("INCLUIRITEM"/"SALVARITEM"), repeatable
// parts that may nest ("INCLUIRPARTE=DI" holding "ADI"), billing records
// ("INCLUIRCOBRANCA"/"SALVARCOBRANCA") and directives (the e-mail lines that
// travel with the note). Command, part and field names are read without
// regard to case; each field keeps its line so that a refusal can point at it.
//
// The reader is shared by every document kind: the kind's dictionary says
// which fields and parts it knows. A name it does not know is refused, never
// dropped, since a dropped line would be a fiscal value silently lost.
#include <QHash>
#include <QString>

#include <stdexcept>
#include <vector>

namespace ne::edoc::nativo {

struct CampoTX2 {
    QString nome;   // as the dictionary spells it ("indIntermed_B25c")
    QString valor;  // trimmed
    int linha = 0;
};

// A note, an item, a billing record or a part: its fields in line order and
// the parts it holds.
struct BlocoTX2 {
    QString nome;  // the part's name as the dictionary spells it; empty for the others
    int linha = 0;  // the opening line
    std::vector<CampoTX2> campos;
    std::vector<BlocoTX2> partes;

    // The first field of that name (any case); nullptr when absent.
    const CampoTX2* Campo(const QString& nome) const;
    // Its value; empty when absent.
    QString Valor(const QString& nome) const;
    bool Tem(const QString& nome) const { return Campo(nome) != nullptr; }
    // The parts of that name (any case), in line order.
    std::vector<const BlocoTX2*> Partes(const QString& nome) const;
};

struct DocumentoTX2 : BlocoTX2 {
    std::vector<BlocoTX2> itens;
    std::vector<BlocoTX2> cobrancas;
    std::vector<CampoTX2> diretivas;  // e-mail lines, names as written
};

struct LoteTX2 {
    QString numeroLote;  // empty when the lot names none
    bool formatoTx2 = false;
    bool ignorarModo = false;
    std::vector<DocumentoTX2> documentos;
};

// The names one document kind knows, each kept as the kind spells it.
class DicionarioTX2 {
public:
    void AdicionaCampo(const QString& nome)
    {
        campos_.insert(nome.toLower(), nome);
        camposComoEscritos_.insert(nome, nome);
    }
    void AdicionaParte(const QString& nome) { partes_.insert(nome.toLower(), nome); }
    // The spelling of a known name; empty when unknown. Most lines spell it
    // as the kind does, which is looked up first.
    QString Campo(const QString& nome) const
    {
        const auto escrito = camposComoEscritos_.constFind(nome);
        return escrito != camposComoEscritos_.cend() ? *escrito : campos_.value(nome.toLower());
    }
    QString Parte(const QString& nome) const { return partes_.value(nome.toLower()); }

private:
    QHash<QString, QString> campos_;
    QHash<QString, QString> camposComoEscritos_;
    QHash<QString, QString> partes_;
};

// A lot that cannot be read: the message names the line.
class ErroLoteTX2 : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the whole lot or nothing; throws ErroLoteTX2.
LoteTX2 LerLoteTX2(const QString& texto, const DicionarioTX2& dicionario);

} // namespace ne::edoc::nativo
