#pragma once
// A write-side layout of a fiscal document: its groups with their members in
// the schema's order, each leaf with the field id of the national manual
// that names its TX2 field ("xProd" and "I04" read "xProd_I04") and the
// field's type. The text format is told at the head of
// src/fiscal_xml/layouts/NFe_v400.escrita.
#include "edoc/nativo/lote_tx2.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace ne::edoc::nativo {

// A leaf's type in the national manual: text, a code of digits, a decimal, a
// date or a date and time, with their sizes.
struct TipoCampo {
    enum class Classe { Texto, Digitos, Decimal, Data, DataHora };
    Classe classe = Classe::Texto;
    int minimo = 0;  // text: characters; digits: digits; 0 is no limit
    int maximo = 0;  // the same; decimals: integer digits
    int decimaisMinimo = 0;
    int decimaisMaximo = 0;

    // The layout's notation ("C2-60", "N8", "N13,2", "N3,2-4", "D", "DH");
    // nullopt when it reads none.
    static std::optional<TipoCampo> Le(const QString& notacao);
    // Puts `valor` in the form the schema writes (a decimal with a point and
    // its decimals); answers why it does not fit the type, empty when it
    // does. A blank fits: the roads deliver required blanks.
    QString Ajusta(QString& valor) const;
};

struct MembroLeiaute {
    enum class Tipo { Folha, Atributo, Grupo, Escolha };
    Tipo tipo = Tipo::Folha;
    QString tag;    // the element's or attribute's name
    QString id;     // leaves and attributes: the field id
    TipoCampo tipoCampo;  // leaves and attributes
    QString grupo;  // groups: the definition they follow
    // Groups: where their TX2 blocks come from: empty for the block at hand,
    // "ITEM" and "COBRANCA" for the note's items and billing records, else a
    // part's name.
    QString fonte;
    std::vector<MembroLeiaute> alternativas;  // choices
    // Made once when the layout is read (the writer asks for them at every
    // block of every note).
    QString campoTX2;    // leaves and attributes: the TX2 field, "xProd_I04"
    QByteArray tagUtf8;  // leaves, attributes and groups: the tag as written

    const QString& CampoTX2() const { return campoTX2; }
    const QByteArray& TagUtf8() const { return tagUtf8; }
};

struct GrupoLeiaute {
    QString nome;
    std::vector<MembroLeiaute> membros;
};

class LeiauteEscrita {
public:
    // Throws std::runtime_error naming the line of a text it cannot read or
    // a group that is used and not defined.
    static LeiauteEscrita Le(const QString& texto);
    // The NF-e 4.00 layout built into the engine, read once.
    static const LeiauteEscrita& NFe400();

    const GrupoLeiaute& Raiz() const { return grupos_.front(); }
    const GrupoLeiaute* Grupo(const QString& nome) const;
    // Every TX2 field and part the layout reads.
    const DicionarioTX2& Dicionario() const { return dicionario_; }
    // Whether the field (any case) lives only inside choice alternatives, so
    // that a note may carry it for an alternative that its CST did not pick.
    bool SoEmEscolha(const QString& campo) const { return soEmEscolha_.contains(campo.toLower()); }

private:
    std::vector<GrupoLeiaute> grupos_;
    QHash<QString, int> indice_;
    DicionarioTX2 dicionario_;
    QSet<QString> soEmEscolha_;
};

} // namespace ne::edoc::nativo
