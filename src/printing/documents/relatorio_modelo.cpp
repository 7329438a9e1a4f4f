#include "printing/documents/relatorio_modelo.h"

#include "platform/report/report_fonts.h"

#include <pugixml.hpp>

#include <QStringList>

namespace ne::printing {

namespace {

using ne::report::Band;
using ne::report::BandKind;
using ne::report::EReportError;
using ne::report::Report;
using ne::report::ReportItem;
using ne::report::RowSource;

QString Texto(const pugi::char_t* texto) { return QString::fromUtf8(texto).trimmed(); }

// Reads one template and builds its report; every refusal names the model.
class Montagem {
public:
    Montagem(QString nomeModelo, const DadosDoRelatorio& dados) : nome_(std::move(nomeModelo)), dados_(dados) {}

    [[noreturn]] void Recusa(const QString& motivo) const {
        throw EReportError(QStringLiteral("O modelo de relatório %1 não pode ser impresso: %2").arg(nome_, motivo));
    }

    double Numero(const pugi::xml_node& no, const char* atributo, double padrao) const {
        const pugi::xml_attribute a = no.attribute(atributo);
        if (!a)
            return padrao;
        QString texto = Texto(a.value());
        texto.replace(QChar(','), QChar('.'));
        bool ok = false;
        const double valor = texto.toDouble(&ok);
        if (!ok || valor < 0 || valor > 10000)
            Recusa(QStringLiteral("o atributo %1 de <%2> não é um número válido (\"%3\").")
                       .arg(QString::fromUtf8(atributo), QString::fromUtf8(no.name()), Texto(a.value())));
        return valor;
    }

    static bool Ligado(const pugi::xml_node& no, const char* atributo) {
        const QString texto = Texto(no.attribute(atributo).value()).toLower();
        return texto == QLatin1String("1") || texto == QLatin1String("sim") || texto == QLatin1String("true");
    }

    QRectF Caixa(const pugi::xml_node& no) const {
        return QRectF(Numero(no, "x", 0), Numero(no, "y", 0), Numero(no, "largura", 0), Numero(no, "altura", 5));
    }

    QString NomeItem(const pugi::xml_node& no) {
        const QString nome = Texto(no.attribute("nome").value());
        return nome.isEmpty() ? QStringLiteral("%1%2").arg(QString::fromUtf8(no.name())).arg(++contador_) : nome;
    }

    void AjustaTexto(ne::report::TextItem& item, const pugi::xml_node& no) const {
        item.SetFont(ne::report::ReportFont(Numero(no, "fonte", 9), Ligado(no, "negrito")));
        const QString alinhamento = Texto(no.attribute("alinhamento").value()).toLower();
        Qt::Alignment horizontal = Qt::AlignLeft;
        if (alinhamento == QLatin1String("centro"))
            horizontal = Qt::AlignHCenter;
        else if (alinhamento == QLatin1String("direita"))
            horizontal = Qt::AlignRight;
        else if (!alinhamento.isEmpty() && alinhamento != QLatin1String("esquerda"))
            Recusa(QStringLiteral("alinhamento desconhecido \"%1\".").arg(alinhamento));
        item.SetAlignment(horizontal | Qt::AlignVCenter);
        item.SetWordWrap(Ligado(no, "quebra"));
        if (Ligado(no, "estica"))
            item.SetStretch(true);
    }

    void Itens(Band& banda, const pugi::xml_node& pai) {
        for (const pugi::xml_node& no : pai.children()) {
            if (no.type() != pugi::node_element)
                continue;
            const QString tipo = QString::fromUtf8(no.name());
            if (tipo == QLatin1String("texto")) {
                auto& item = banda.Add<ne::report::Label>(NomeItem(no), Caixa(no), QString::fromUtf8(no.child_value()));
                AjustaTexto(item, no);
            } else if (tipo == QLatin1String("campo")) {
                const QString campo = Texto(no.attribute("campo").value());
                if (campo.isEmpty())
                    Recusa(QStringLiteral("um <campo> não diz o campo que mostra."));
                auto& item = banda.Add<ne::report::DataField>(NomeItem(no), Caixa(no), campo,
                                                             QString::fromUtf8(no.attribute("formato").value()));
                AjustaTexto(item, no);
            } else if (tipo == QLatin1String("sistema")) {
                using Kind = ne::report::SystemData::Kind;
                const QString qual = Texto(no.attribute("tipo").value()).toLower();
                Kind kind = Kind::Date;
                if (qual == QLatin1String("data"))
                    kind = Kind::Date;
                else if (qual == QLatin1String("hora"))
                    kind = Kind::Time;
                else if (qual == QLatin1String("data-hora"))
                    kind = Kind::DateTime;
                else if (qual == QLatin1String("pagina"))
                    kind = Kind::PageNumber;
                else if (qual == QLatin1String("paginas"))
                    kind = Kind::PageCount;
                else if (qual == QLatin1String("pagina-de"))
                    kind = Kind::PageNOfM;
                else
                    Recusa(QStringLiteral("dado do sistema desconhecido \"%1\".").arg(qual));
                auto& item = banda.Add<ne::report::SystemData>(NomeItem(no), Caixa(no), kind,
                                                              QString::fromUtf8(no.attribute("formato").value()));
                AjustaTexto(item, no);
            } else if (tipo == QLatin1String("linha")) {
                auto& item = banda.Add<ne::report::Shape>(NomeItem(no), Caixa(no),
                                                         Ligado(no, "vertical") ? ne::report::Shape::Kind::VerticalLine
                                                                                : ne::report::Shape::Kind::HorizontalLine);
                item.SetPen(Numero(no, "espessura", 0.2));
            } else if (tipo == QLatin1String("retangulo")) {
                auto& item = banda.Add<ne::report::Shape>(NomeItem(no), Caixa(no), ne::report::Shape::Kind::Rectangle);
                item.SetPen(Numero(no, "espessura", 0.2));
            } else if (tipo == QLatin1String("sub-relatorio")) {
                const QString nomeDados = Texto(no.attribute("dados").value());
                if (nomeDados.isEmpty())
                    Recusa(QStringLiteral("um <sub-relatorio> não diz a consulta que lista (dados=)."));
                ne::report::SubReport& sub = banda.AddSubReport(NomeItem(no));
                sub.SetDataSource(Dados(nomeDados));
                Corpo(sub, no);
            } else {
                Recusa(QStringLiteral("elemento desconhecido <%1>.").arg(tipo));
            }
        }
    }

    RowSource* Dados(const QString& nome) const {
        RowSource* fonte = dados_ ? dados_(nome) : nullptr;
        if (!fonte)
            Recusa(QStringLiteral("os dados \"%1\" não são uma consulta do modelo.").arg(nome));
        return fonte;
    }

    Band& NovaBanda(Report& relatorio, const pugi::xml_node& no) {
        static const struct {
            const char* nome;
            BandKind tipo;
        } kTipos[] = {{"cabecalho", BandKind::PageHeader},         {"titulo", BandKind::Title},
                      {"cabecalho-colunas", BandKind::ColumnHeader}, {"detalhe", BandKind::Detail},
                      {"sumario", BandKind::Summary},               {"rodape", BandKind::PageFooter}};
        const QString tipo = Texto(no.attribute("tipo").value()).toLower();
        for (const auto& t : kTipos) {
            if (tipo == QLatin1String(t.nome)) {
                if (relatorio.FindBand(t.tipo))
                    Recusa(QStringLiteral("a banda \"%1\" aparece mais de uma vez.").arg(tipo));
                return relatorio.AddBand(t.tipo, NomeItem(no), Numero(no, "altura", 6));
            }
        }
        Recusa(QStringLiteral("tipo de banda desconhecido \"%1\".").arg(tipo));
    }

    void Flags(Band& banda, const pugi::xml_node& no) {
        banda.SetForceNewPage(Ligado(no, "nova-pagina"));
        banda.SetPageBreakAfter(Ligado(no, "quebra-depois"));
    }

    // The bands and groups of a report or a sub-report.
    void Corpo(Report& relatorio, const pugi::xml_node& raiz) {
        for (const pugi::xml_node& no : raiz.children()) {
            if (no.type() != pugi::node_element)
                continue;
            const QString tipo = QString::fromUtf8(no.name());
            if (tipo == QLatin1String("pagina") && &relatorio == raiz_) {
                Pagina(relatorio, no);
            } else if (tipo == QLatin1String("banda")) {
                Band& banda = NovaBanda(relatorio, no);
                Flags(banda, no);
                Itens(banda, no);
            } else if (tipo == QLatin1String("grupo")) {
                const QString campo = Texto(no.attribute("campo").value());
                if (campo.isEmpty())
                    Recusa(QStringLiteral("um <grupo> não diz o campo que o separa."));
                const pugi::xml_node cabecalho = no.child("cabecalho");
                const pugi::xml_node rodape = no.child("rodape");
                ne::report::Group& grupo = relatorio.AddGroup(
                    NomeItem(no), [campo](const RowSource& linha) { return linha.Value(campo); },
                    cabecalho ? Numero(cabecalho, "altura", 6) : 0, rodape ? Numero(rodape, "altura", 6) : 0);
                grupo.keepTogether = Ligado(no, "junto");
                if (cabecalho && grupo.header) {
                    Flags(*grupo.header, cabecalho);
                    Itens(*grupo.header, cabecalho);
                }
                if (rodape && grupo.footer) {
                    Flags(*grupo.footer, rodape);
                    Itens(*grupo.footer, rodape);
                }
            } else {
                Recusa(QStringLiteral("elemento desconhecido <%1>.").arg(tipo));
            }
        }
    }

    void Pagina(Report& relatorio, const pugi::xml_node& no) {
        ne::report::PageSetup& pagina = relatorio.Page();
        const QString papel = Texto(no.attribute("papel").value()).toUpper();
        if (papel.isEmpty() || papel == QLatin1String("A4"))
            pagina.paper = ne::report::PaperSize::A4();
        else if (papel == QLatin1String("CARTA") || papel == QLatin1String("LETTER"))
            pagina.paper = ne::report::PaperSize::Letter();
        else if (papel == QLatin1String("OUTRO"))
            pagina.paper = ne::report::PaperSize::Custom(Numero(no, "largura", 210), Numero(no, "altura", 297));
        else
            Recusa(QStringLiteral("papel desconhecido \"%1\".").arg(papel));
        const QString orientacao = Texto(no.attribute("orientacao").value()).toLower();
        pagina.orientation = orientacao == QLatin1String("paisagem") ? ne::report::Orientation::Landscape
                                                                     : ne::report::Orientation::Portrait;
        const QString margens = Texto(no.attribute("margens").value());
        if (!margens.isEmpty()) {
            QString normal = margens;
            normal.replace(QChar(','), QChar(' '));
            const QStringList partes = normal.split(QChar(' '), Qt::SkipEmptyParts);
            double m[4] = {10, 10, 10, 10};
            bool ok = partes.size() == 4;
            for (int i = 0; ok && i < 4; ++i) {
                m[i] = partes[i].toDouble(&ok);
                ok = ok && m[i] >= 0 && m[i] < 100;
            }
            if (!ok)
                Recusa(QStringLiteral("margens \"%1\" devem ser quatro números: esquerda, topo, direita, base.").arg(margens));
            pagina.margins = {m[0], m[1], m[2], m[3]};
        }
    }

    std::unique_ptr<Report> Monta(const pugi::xml_node& raiz, const QString& principal) {
        auto relatorio = std::make_unique<Report>();
        raiz_ = relatorio.get();
        relatorio->SetTitle(Texto(raiz.attribute("titulo").value()));
        QString nomeDados = Texto(raiz.attribute("dados").value());
        if (nomeDados.isEmpty())
            nomeDados = principal;
        if (!nomeDados.isEmpty())
            relatorio->SetDataSource(Dados(nomeDados));
        Corpo(*relatorio, raiz);
        return relatorio;
    }

private:
    QString nome_;
    const DadosDoRelatorio& dados_;
    const Report* raiz_ = nullptr;
    int contador_ = 0;
};

} // namespace

bool EhModeloRelatorio(const QByteArray& modelo) {
    QByteArray inicio = modelo.left(64);
    if (inicio.startsWith("\xEF\xBB\xBF"))
        inicio.remove(0, 3);
    return inicio.trimmed().startsWith('<');
}

std::unique_ptr<Report> MontaRelatorio(const QByteArray& modelo, const QString& nomeModelo, const QString& principal,
                                       const DadosDoRelatorio& dados) {
    Montagem montagem(nomeModelo, dados);
    pugi::xml_document documento;
    // Default parsing: no document type is read and no entity is fetched.
    const pugi::xml_parse_result lido = documento.load_buffer(modelo.constData(), static_cast<size_t>(modelo.size()));
    if (!lido)
        montagem.Recusa(QStringLiteral("o modelo não é um XML válido (%1, posição %2).")
                            .arg(QString::fromUtf8(lido.description()))
                            .arg(lido.offset));
    const pugi::xml_node raiz = documento.document_element();
    if (QLatin1String(raiz.name()) != QLatin1String("relatorio"))
        montagem.Recusa(QStringLiteral("o modelo não está no formato de relatório deste sistema (um XML <relatorio>). "
                                       "Modelos de outros geradores de relatório não são lidos."));
    return montagem.Monta(raiz, principal);
}

} // namespace ne::printing
