#include "edoc/nativo/leiaute_escrita.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace ne::edoc::nativo {

namespace {

[[noreturn]] void RecusaLeiaute(const QString& texto, int linha)
{
    throw std::runtime_error(QStringLiteral("Leiaute de escrita, linha %1: %2").arg(linha).arg(texto).toStdString());
}

MembroLeiaute LeMembro(const QString& palavra, int linha)
{
    static const QRegularExpression folha(QStringLiteral("^(@?)(\\w+)=(\\w+)$"));
    static const QRegularExpression grupo(QStringLiteral("^(\\w+)(?::(\\w+))?(?:\\[(\\w+)\\])?$"));
    MembroLeiaute m;
    if (palavra.contains(QLatin1Char('|'))) {
        m.tipo = MembroLeiaute::Tipo::Escolha;
        for (const auto& alternativa : palavra.split(QLatin1Char('|')))
            m.alternativas.push_back(LeMembro(alternativa, linha));
        return m;
    }
    if (const auto f = folha.match(palavra); f.hasMatch()) {
        m.tipo = f.captured(1).isEmpty() ? MembroLeiaute::Tipo::Folha : MembroLeiaute::Tipo::Atributo;
        m.tag = f.captured(2);
        m.id = f.captured(3);
        return m;
    }
    const auto g = grupo.match(palavra);
    if (!g.hasMatch())
        RecusaLeiaute(QStringLiteral("membro ilegível: ") + palavra, linha);
    m.tipo = MembroLeiaute::Tipo::Grupo;
    m.tag = g.captured(1);
    m.grupo = g.captured(2).isEmpty() ? m.tag : g.captured(2);
    m.fonte = g.captured(3);
    return m;
}

} // namespace

const GrupoLeiaute* LeiauteEscrita::Grupo(const QString& nome) const
{
    const auto i = indice_.constFind(nome);
    return i == indice_.constEnd() ? nullptr : &grupos_[size_t(*i)];
}

LeiauteEscrita LeiauteEscrita::Le(const QString& texto)
{
    LeiauteEscrita leiaute;
    QHash<QString, int> linhaDoGrupo;
    const QStringList linhas = texto.split(QLatin1Char('\n'));
    for (int i = 0; i < linhas.size(); ++i) {
        QString linha = linhas[i];
        if (const int comentario = linha.indexOf(QLatin1Char('#')); comentario >= 0)
            linha.truncate(comentario);
        if (linha.trimmed().isEmpty())
            continue;
        const bool continua = linha.front().isSpace();
        if (!continua) {
            const int doisPontos = linha.indexOf(QLatin1Char(':'));
            if (doisPontos <= 0)
                RecusaLeiaute(QStringLiteral("grupo sem ':'"), i + 1);
            GrupoLeiaute grupo;
            grupo.nome = linha.left(doisPontos).trimmed();
            if (leiaute.indice_.contains(grupo.nome))
                RecusaLeiaute(QStringLiteral("grupo repetido: ") + grupo.nome, i + 1);
            leiaute.indice_.insert(grupo.nome, int(leiaute.grupos_.size()));
            linhaDoGrupo.insert(grupo.nome, i + 1);
            leiaute.grupos_.push_back(std::move(grupo));
            linha = linha.mid(doisPontos + 1);
        } else if (leiaute.grupos_.empty()) {
            RecusaLeiaute(QStringLiteral("continuação sem grupo"), i + 1);
        }
        for (const auto& palavra : linha.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            leiaute.grupos_.back().membros.push_back(LeMembro(palavra, i + 1));
    }
    if (leiaute.grupos_.empty())
        RecusaLeiaute(QStringLiteral("nenhum grupo"), linhas.size());
    // The code that picks an alternative speaks of the group's one choice; a
    // second one is a choice broken across lines.
    for (const auto& grupo : leiaute.grupos_)
        if (std::count_if(grupo.membros.begin(), grupo.membros.end(), [](const MembroLeiaute& m) {
                return m.tipo == MembroLeiaute::Tipo::Escolha;
            }) > 1)
            RecusaLeiaute(QStringLiteral("mais de uma escolha no grupo ") + grupo.nome, linhaDoGrupo.value(grupo.nome));

    // The dictionary, and the check that every group used is defined.
    QSet<QString> foraDeEscolha;
    QSet<QString> emEscolha;
    const std::function<void(const MembroLeiaute&, bool, int)> registra = [&](const MembroLeiaute& m, bool escolha,
                                                                              int linha) {
        switch (m.tipo) {
        case MembroLeiaute::Tipo::Folha:
        case MembroLeiaute::Tipo::Atributo:
            leiaute.dicionario_.AdicionaCampo(m.CampoTX2());
            (escolha ? emEscolha : foraDeEscolha).insert(m.CampoTX2().toLower());
            break;
        case MembroLeiaute::Tipo::Escolha:
            for (const auto& alternativa : m.alternativas)
                registra(alternativa, true, linha);
            break;
        case MembroLeiaute::Tipo::Grupo: {
            if (!leiaute.Grupo(m.grupo))
                RecusaLeiaute(QStringLiteral("grupo não definido: ") + m.grupo, linha);
            if (!m.fonte.isEmpty() && m.fonte != QLatin1String("ITEM") && m.fonte != QLatin1String("COBRANCA"))
                leiaute.dicionario_.AdicionaParte(m.fonte);
            for (const auto& membro : leiaute.Grupo(m.grupo)->membros)
                registra(membro, escolha, linhaDoGrupo.value(m.grupo));
            break;
        }
        }
    };
    // From the root down: a group no path reaches is never written.
    for (const auto& membro : leiaute.Raiz().membros)
        registra(membro, false, 1);
    for (const auto& campo : emEscolha)
        if (!foraDeEscolha.contains(campo))
            leiaute.soEmEscolha_.insert(campo);
    return leiaute;
}

const LeiauteEscrita& LeiauteEscrita::NFe400()
{
    static const char texto[] =
#include "edoc/nativo/leiaute_nfe_v400.inc"
        ;
    static const LeiauteEscrita leiaute = [] {
        LeiauteEscrita lido = Le(QString::fromUtf8(texto));
        // The card payments name the intermediary's profile with the id of
        // its CNPJ inside each payment part; the writer moves both to the
        // intermediary's group (escritor_nfe.cpp).
        lido.dicionario_.AdicionaCampo(QStringLiteral("idCadIntTran_YB02"));
        return lido;
    }();
    return leiaute;
}

} // namespace ne::edoc::nativo
