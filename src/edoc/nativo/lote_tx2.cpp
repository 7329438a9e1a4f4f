#include "edoc/nativo/lote_tx2.h"

#include <QStringList>

#include <optional>

namespace ne::edoc::nativo {

const CampoTX2* BlocoTX2::Campo(const QString& nomeCampo) const
{
    // The writer asks for every field its layout could take: most are not
    // there, and a name of another length is no match in any case.
    for (const auto& campo : campos)
        if (campo.nome.size() == nomeCampo.size() && campo.nome.compare(nomeCampo, Qt::CaseInsensitive) == 0)
            return &campo;
    return nullptr;
}

QString BlocoTX2::Valor(const QString& nomeCampo) const
{
    const auto* campo = Campo(nomeCampo);
    return campo ? campo->valor : QString();
}

std::vector<const BlocoTX2*> BlocoTX2::Partes(const QString& nomeParte) const
{
    std::vector<const BlocoTX2*> achadas;
    for (const auto& parte : partes)
        if (parte.nome.size() == nomeParte.size() && parte.nome.compare(nomeParte, Qt::CaseInsensitive) == 0)
            achadas.push_back(&parte);
    return achadas;
}

namespace {

bool IgualTX2(QStringView a, QLatin1String b)
{
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

[[noreturn]] void RecusaLinhaTX2(const QString& texto, int linha)
{
    throw ErroLoteTX2(QStringLiteral("%1 (linha %2)").arg(texto).arg(linha).toStdString());
}

// The e-mail lines a road puts after a note's fields: they tell the engine
// whom to send the note to and are no field of the document.
bool EhDiretivaDeEmail(QStringView nome)
{
    for (const QLatin1String diretiva : {QLatin1String("EmailDestinatario"), QLatin1String("EmailCCo"),
                                         QLatin1String("Assunto"), QLatin1String("Texto"), QLatin1String("AnexaPDF")})
        if (IgualTX2(nome, diretiva))
            return true;
    return false;
}

class Leitor {
public:
    explicit Leitor(const DicionarioTX2& dicionario) : dicionario_(dicionario) {}

    // A lot holds tens of thousands of lines: each is read as a view of the
    // text, and only what is kept becomes a string of its own.
    void Linha(QStringView bruta, int numero)
    {
        const QStringView linha = bruta.trimmed();
        if (linha.isEmpty())
            return;
        const qsizetype igual = linha.indexOf(QLatin1Char('='));
        const QStringView comando = igual < 0 ? linha : linha.left(igual).trimmed();
        const QString argumento = igual < 0 ? QString() : linha.mid(igual + 1).trimmed().toString();

        if (igual < 0) {
            if (IgualTX2(comando, QLatin1String("INCLUIR")))
                return AbreDocumento(numero);
            if (IgualTX2(comando, QLatin1String("SALVAR")))
                return FechaDocumento(numero);
            if (IgualTX2(comando, QLatin1String("INCLUIRITEM")))
                return AbreItem(numero);
            if (IgualTX2(comando, QLatin1String("SALVARITEM")))
                return FechaItem(numero);
            if (IgualTX2(comando, QLatin1String("INCLUIRCOBRANCA")))
                return AbreCobranca(numero);
            if (IgualTX2(comando, QLatin1String("SALVARCOBRANCA")))
                return FechaCobranca(numero);
            RecusaLinhaTX2(QStringLiteral("Linha TX2 sem \"=\": %1").arg(linha), numero);
        }
        if (IgualTX2(comando, QLatin1String("INCLUIRPARTE")))
            return AbreParte(argumento, numero);
        if (IgualTX2(comando, QLatin1String("SALVARPARTE")))
            return FechaParte(argumento, numero);
        if (!documento_)
            return LinhaDoPedido(comando, argumento, linha, numero);
        // The user's printer rides along for the manager server; the engine
        // prints nothing by itself.
        if (IgualTX2(comando, QLatin1String("impressora")))
            return;
        if (EhDiretivaDeEmail(comando) && partes_.empty() && !item_ && !cobranca_) {
            documento_->diretivas.push_back({comando.toString(), argumento, numero});
            return;
        }
        const QString nome = dicionario_.Campo(comando.toString());
        if (nome.isEmpty())
            RecusaLinhaTX2(QStringLiteral("Campo TX2 não reconhecido: %1").arg(comando), numero);
        Atual().campos.push_back({nome, argumento, numero});
    }

    LoteTX2 Fim()
    {
        if (documento_) {
            RecusaAbertos();
            RecusaLinhaTX2(QStringLiteral("Documento não fechado"), documento_->linha);
        }
        return std::move(lote_);
    }

private:
    BlocoTX2& Atual()
    {
        if (!partes_.empty())
            return partes_.back();
        if (cobranca_)
            return *cobranca_;
        if (item_)
            return *item_;
        return *documento_;
    }

    // What is still open inside the document, innermost first.
    void RecusaAbertos()
    {
        if (!partes_.empty())
            RecusaLinhaTX2(QStringLiteral("Parte %1 não fechada").arg(partes_.back().nome), partes_.back().linha);
        if (cobranca_)
            RecusaLinhaTX2(QStringLiteral("Cobrança não fechada"), cobranca_->linha);
        if (item_)
            RecusaLinhaTX2(QStringLiteral("Item não fechado"), item_->linha);
    }

    void ExigeDocumento(const QString& comando, int numero)
    {
        if (!documento_)
            RecusaLinhaTX2(QStringLiteral("%1 fora de um documento").arg(comando), numero);
    }

    void LinhaDoPedido(QStringView nome, const QString& valor, QStringView linha, int numero)
    {
        if (IgualTX2(nome, QLatin1String("NumLote"))) {
            lote_.numeroLote = valor;
        } else if (IgualTX2(nome, QLatin1String("Formato"))) {
            if (!IgualTX2(valor, QLatin1String("tx2")))
                RecusaLinhaTX2(QStringLiteral("Formato de lote não suportado: %1").arg(valor), numero);
            lote_.formatoTx2 = true;
        } else if (IgualTX2(nome, QLatin1String("ignorarmodo"))) {
            lote_.ignorarModo = IgualTX2(valor, QLatin1String("true"));
        } else {
            RecusaLinhaTX2(QStringLiteral("Linha TX2 fora de um documento: %1").arg(linha), numero);
        }
    }

    void AbreDocumento(int numero)
    {
        if (documento_)
            RecusaLinhaTX2(QStringLiteral("INCLUIR dentro do documento aberto na linha %1").arg(documento_->linha), numero);
        documento_.emplace();
        documento_->linha = numero;
    }

    void FechaDocumento(int numero)
    {
        ExigeDocumento(QStringLiteral("SALVAR"), numero);
        RecusaAbertos();
        lote_.documentos.push_back(std::move(*documento_));
        documento_.reset();
    }

    void AbreItem(int numero)
    {
        ExigeDocumento(QStringLiteral("INCLUIRITEM"), numero);
        RecusaAbertos();
        item_.emplace();
        item_->linha = numero;
    }

    void FechaItem(int numero)
    {
        if (!item_)
            RecusaLinhaTX2(QStringLiteral("SALVARITEM sem INCLUIRITEM"), numero);
        if (!partes_.empty())
            RecusaLinhaTX2(QStringLiteral("Parte %1 não fechada").arg(partes_.back().nome), partes_.back().linha);
        documento_->itens.push_back(std::move(*item_));
        item_.reset();
    }

    void AbreCobranca(int numero)
    {
        ExigeDocumento(QStringLiteral("INCLUIRCOBRANCA"), numero);
        RecusaAbertos();
        cobranca_.emplace();
        cobranca_->linha = numero;
    }

    void FechaCobranca(int numero)
    {
        if (!cobranca_)
            RecusaLinhaTX2(QStringLiteral("SALVARCOBRANCA sem INCLUIRCOBRANCA"), numero);
        documento_->cobrancas.push_back(std::move(*cobranca_));
        cobranca_.reset();
    }

    void AbreParte(const QString& nomeEscrito, int numero)
    {
        ExigeDocumento(QStringLiteral("INCLUIRPARTE=") + nomeEscrito, numero);
        if (cobranca_)
            RecusaLinhaTX2(QStringLiteral("Cobrança não fechada"), cobranca_->linha);
        const QString nome = dicionario_.Parte(nomeEscrito);
        if (nome.isEmpty())
            RecusaLinhaTX2(QStringLiteral("Parte TX2 não reconhecida: %1").arg(nomeEscrito), numero);
        BlocoTX2 parte;
        parte.nome = nome;
        parte.linha = numero;
        partes_.push_back(std::move(parte));
    }

    void FechaParte(const QString& nomeEscrito, int numero)
    {
        if (partes_.empty())
            RecusaLinhaTX2(QStringLiteral("SALVARPARTE=%1 sem INCLUIRPARTE=%1").arg(nomeEscrito), numero);
        if (partes_.back().nome.compare(nomeEscrito, Qt::CaseInsensitive) != 0)
            RecusaLinhaTX2(QStringLiteral("Parte %1 não fechada").arg(partes_.back().nome), partes_.back().linha);
        BlocoTX2 parte = std::move(partes_.back());
        partes_.pop_back();
        Atual().partes.push_back(std::move(parte));
    }

    const DicionarioTX2& dicionario_;
    LoteTX2 lote_;
    std::optional<DocumentoTX2> documento_;
    std::optional<BlocoTX2> item_;
    std::optional<BlocoTX2> cobranca_;
    std::vector<BlocoTX2> partes_;  // the open parts, innermost last
};

} // namespace

LoteTX2 LerLoteTX2(const QString& texto, const DicionarioTX2& dicionario)
{
    Leitor leitor(dicionario);
    int numero = 0;
    for (qsizetype inicio = 0; inicio <= texto.size();) {
        qsizetype fim = texto.indexOf(QLatin1Char('\n'), inicio);
        if (fim < 0)
            fim = texto.size();
        leitor.Linha(QStringView(texto).mid(inicio, fim - inicio), ++numero);
        inicio = fim + 1;
    }
    return leitor.Fim();
}

} // namespace ne::edoc::nativo
