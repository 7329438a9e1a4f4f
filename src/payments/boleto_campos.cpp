#include "payments/boleto_campos.h"

#include "payments/integracao_rest.h"
#include "platform/util/format.h"

#include <QStringDecoder>

#include <optional>
#include <stdexcept>

namespace ne::payments::boleto {
namespace {

using T = TipoCampoJson;
using data::FieldType;

std::string Utf8(const QString& texto)
{
    return texto.toStdString();
}

bool Flutuante(FieldType tipo)
{
    return tipo == FieldType::Float || tipo == FieldType::BCD || tipo == FieldType::Currency;
}

bool Inteiro(FieldType tipo)
{
    return tipo == FieldType::Integer || tipo == FieldType::LargeInt;
}

// The dataset's own text of a value: dates in the short format.
QString TextoDoCampo(const data::Field& campo)
{
    if ((campo.DataType() == FieldType::Date || campo.DataType() == FieldType::DateTime) && !campo.IsNull()) {
        const QDateTime quando = campo.AsDateTime();
        return quando.time() == QTime(0, 0) ? quando.toString(QStringLiteral("dd/MM/yyyy"))
                                            : quando.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    return campo.AsString();
}

MapaCampos SomenteChaves(std::initializer_list<std::pair<const char*, T>> chaves)
{
    MapaCampos mapa;
    for (const auto& [chave, tipo] : chaves)
        mapa.push_back({QString(), QString::fromLatin1(chave), tipo});
    return mapa;
}

// The first value of a lookup; nothing when the lookup failed, which
// leaves its placeholder as it was.
std::optional<QString> Primeiro(data::Database& db, const QString& sql, double titulo)
{
    try {
        const std::vector<QVariant> linha = Linha(db, sql, {{QStringLiteral("titulo"), titulo}});
        return linha.empty() ? QString() : linha[0].toString();
    } catch (...) {
        return std::nullopt;
    }
}

// Best fit to 7-bit: an accented letter becomes its base letter, anything
// else outside ASCII a '?'.
QString Ascii7(const QString& texto)
{
    QString saida;
    saida.reserve(texto.size());
    for (const QChar c : texto) {
        if (c.unicode() < 128) {
            saida += c;
            continue;
        }
        const QString base = c.decomposition();
        saida += !base.isEmpty() && base.at(0).unicode() < 128 ? base.at(0) : QChar(u'?');
    }
    return saida;
}

} // namespace

const MapaCampos& MapaCamposBoleto()
{
    static const MapaCampos mapa = [] {
        const std::pair<const char*, const char*> texto[] = {
            {"LOCAL_PAGAMENTO", "TituloLocalPagamento"},
            {"CONTA_CORRENTE_DEFAULT", "CedenteContaNumero"},
            {"DIGITO_CONTA_CORRENTE_DEFAULT", "CedenteContaNumeroDV"},
            {"ID_ESPECIE_COBRANCA", "CedenteConvenioNumero"},
            {"CODIGO_BANCO", "CedenteContaCodigoBanco"},
            {"CNPJ_CLIENTE", "SacadoCPFCNPJ"},
            {"EMAIL_FINANCEIRO", "SacadoEmail"},
            {"ENDERECO_NUMERO_PLUGBOLETO", "SacadoEnderecoNumero"},
            {"BAIRRO", "SacadoEnderecoBairro"},
            {"CEP", "SacadoEnderecoCep"},
            {"CIDADE", "SacadoEnderecoCidade"},
            {"COMPLEMENTO_CEDENTE", "SacadoEnderecoComplemento"},
            {"ENDERECO", "SacadoEnderecoLogradouro"},
            {"SacadoEnderecoPais", "SacadoEnderecoPais"},
            {"UF", "SacadoEnderecoUf"},
            {"NOME_CLIENTE", "SacadoNome"},
            {"SacadoTelefone", "SacadoTelefone"},
            {"SacadoCelular", "SacadoCelular"},
            {"DATA_EMISSAO", "TituloDataEmissao"},
            {"DATA_VENCIMENTO", "TituloDataVencimento"},
            {"NUMERO_TITULO_BANCO", "TituloNossoNumero"},
            {"NUMERO_TITULO", "TituloNumeroDocumento"},
            {"VALOR", "TituloValor"},
            {"ACEITE_COBRANCA", "TituloAceite"},
            {"TituloDocEspecie", "TituloDocEspecie"},
            {"", "TituloCodDesconto"},
            {"DATA_DESCONTO", "TituloDataDesconto"},
            {"DESCONTO", "TituloValorDescontoTaxa"},
            {"", "TituloCodDesconto2"},
            {"", "TituloDataDesconto2"},
            {"", "TituloValorDescontoTaxa2"},
            {"", "TituloCodigoJuros"},
            {"", "TituloDataJuros"},
            {"", "TituloValorJuros"},
            {"TituloCodigoMulta", "TituloCodigoMulta"},
            {"TituloDataMulta", "TituloDataMulta"},
            {"MULTA", "TituloValorMultaTaxa"},
            {"CODIGO_PROTESTO", "titulocodprotesto"},
            {"DIAS_PROTESTO", "TituloPrazoProtesto"},
            {"", "TituloCodBaixaDevolucao"},
            {"", "TituloPrazoBaixa"},
            {"", "TituloSacadorAvalista"},
            {"", "TituloSacadorAvalistaEndereco"},
            {"", "TituloSacadorAvalistaCidade"},
            {"", "TituloSacadorAvalistaCEP"},
            {"", "TituloSacadorAvalistaUF"},
            {"", "TituloInscricaoSacadorAvalista"},
            {"", "TituloEmissaoBoleto"},
            {"", "TituloCategoria"},
            {"", "TituloPostagemBoleto"},
            {"", "TituloCodEmissaoBloqueto"},
            {"", "TituloOutrosAcrescimos"},
            {"", "TituloInformacoesAdicionais"},
            {"", "TituloInstrucoes"},
            {"", "TituloParcela"},
            {"", "TituloVariacaoCarteira"},
            {"", "TituloCodigoReferencia"},
            {"", "TituloTipoCobranca"},
        };
        MapaCampos m;
        for (const auto& [coluna, chave] : texto)
            m.push_back({QString::fromLatin1(coluna), QString::fromLatin1(chave),
                         QByteArrayView(chave) == "TituloValor" ? T::Money : T::String});
        m.push_back({QStringLiteral("hibrido"), QStringLiteral("hibrido"), T::Boolean});
        return m;
    }();
    return mapa;
}

const MapaCampos& MapaCamposImpressao()
{
    static const MapaCampos mapa{{QStringLiteral("TIPO_IMPRESSAO_PLUGBOLETO"), QStringLiteral("TipoImpressao"), T::Integer}};
    return mapa;
}

const MapaCampos& MapaCamposCedente()
{
    static const MapaCampos mapa = SomenteChaves(
        {{"CedenteRazaoSocial", T::String}, {"CedenteNomeFantasia", T::String}, {"CedenteCPFCNPJ", T::String},
         {"CedenteEnderecoLogradouro", T::String}, {"CedenteEnderecoNumero", T::String},
         {"CedenteEnderecoComplemento", T::String}, {"CedenteEnderecoBairro", T::String},
         {"CedenteEnderecoCEP", T::String}, {"CedenteEnderecoCidadeIBGE", T::String}, {"CedenteTelefone", T::String},
         {"CedenteEmail", T::String}});
    return mapa;
}

const MapaCampos& MapaCamposConta()
{
    static const MapaCampos mapa = SomenteChaves(
        {{"ContaCodigoBanco", T::String}, {"ContaAgencia", T::String}, {"ContaAgenciaDV", T::String},
         {"ContaNumero", T::String}, {"ContaNumeroDV", T::String}, {"ContaTipo", T::String},
         {"ContaCodigoBeneficiario", T::String}, {"ContaCodigoEmpresa", T::String},
         {"ContaValidacaoAtiva", T::Boolean}, {"ContaImpressaoAtualizada", T::Boolean}});
    return mapa;
}

const MapaCampos& MapaCamposConvenio()
{
    static const MapaCampos mapa = SomenteChaves(
        {{"ConvenioNumero", T::String}, {"ConvenioDescricao", T::String}, {"ConvenioCarteira", T::String},
         {"ConvenioEspecie", T::String}, {"ConvenioPadraoCNAB", T::String},
         {"ConvenioReiniciarDiariamente", T::Boolean}, {"ConvenioNumeroRemessa", T::String},
         {"ConvenioUtilizaVan", T::Boolean}, {"Conta", T::Integer}, {"ConvenioDensidaDeRemessa", T::Integer},
         {"ConvenioApiId", T::String}, {"ConvenioApiKey", T::String}, {"ConvenioApiSecret", T::String},
         {"ConvenioEstacao", T::String}, {"ConvenioNossoNumeroBanco", T::Boolean}});
    return mapa;
}

// A field the selection lacks goes with its kind's empty value; a money
// field of the print is left out.
void AdicionaCampoAusente(ordered_json& objeto, const std::string& chave, const CampoJson& campo, bool impressao)
{
    switch (campo.tipo) {
    case T::String: objeto[chave] = ""; break;
    case T::Boolean: objeto[chave] = false; break;
    case T::Date:
    case T::DateTime: objeto[chave] = nullptr; break;
    case T::Money:
        if (!impressao)
            objeto[chave] = 0;
        break;
    default: objeto[chave] = 0; break;
    }
}

// Dates as the slip service reads them; the print's time has a colon
// before its milliseconds.
ordered_json DataDoCampo(const data::Field& f, const CampoJson& campo, bool impressao)
{
    if (f.AsString().trimmed().isEmpty())
        return nullptr;
    const QString formato = campo.tipo == T::Date ? QStringLiteral("dd-MM-yyyy")
                            : impressao          ? QStringLiteral("dd-MM-yyyy'T'HH:mm:ss:zzz")
                                                 : QStringLiteral("dd-MM-yyyy'T'HH:mm:ss.zzz");
    return Utf8(f.AsDateTime().toString(formato));
}

void AdicionaCampo(ordered_json& objeto, const data::DataSet& dados, const CampoJson& campo, bool impressao)
{
    const std::string chave = Utf8(campo.chave);
    const data::Field* f = campo.coluna.isEmpty() ? nullptr : dados.FindField(campo.coluna);
    if (!f) {
        AdicionaCampoAusente(objeto, chave, campo, impressao);
        return;
    }
    const FieldType tipo = f->DataType();
    switch (campo.tipo) {
    case T::String: {
        QString texto = TextoDoCampo(*f);
        if (!impressao)
            texto.replace(QStringLiteral("Á"), QStringLiteral("A"));
        objeto[chave] = Utf8(texto);
        break;
    }
    case T::Numeric:
        if (Flutuante(tipo)) {
            if (impressao)
                objeto[chave] = f->AsFloat();
            else
                objeto[chave] = Utf8(f->AsString());
        } else if (Inteiro(tipo)) {
            objeto[chave] = f->AsInteger();
        }
        break;
    case T::Integer: objeto[chave] = f->AsInteger(); break;
    case T::Boolean:
        if (tipo == FieldType::String || tipo == FieldType::Memo) {
            const QString texto = f->AsString();
            objeto[chave] = !texto.isEmpty() && QStringLiteral("TtYy").contains(texto.at(0));
        } else {
            objeto[chave] = f->AsBoolean();
        }
        break;
    case T::Date:
    case T::DateTime: objeto[chave] = DataDoCampo(*f, campo, impressao); break;
    case T::Money:
        if (!impressao && Flutuante(tipo))
            objeto[chave] = Utf8(FormatFloat(u"#,##0.00", f->AsFloat()));
        break;
    }
}

QStringList LinhasMensagem(const QString& observacao, FormaLinhas forma)
{
    QStringList linhas;
    if (observacao.trimmed().isEmpty())
        return linhas;
    QString texto = observacao;
    texto.remove(u'\r');
    texto.remove(u'\n');
    for (int i = 0; i < 8; ++i) {
        const qsizetype ponto = texto.indexOf(u'.');
        if (ponto < 0) {
            linhas << QString();
            continue;
        }
        QString linha = texto.left(ponto + 1).trimmed().left(70);
        texto.remove(0, ponto + 1);
        linhas << (forma == FormaLinhas::Ascii ? Ascii7(linha) : linha);
    }
    return linhas;
}

QString SubstituiMarcadores(data::Database& db, const QString& observacao, const data::DataSet& titulos)
{
    QString texto = observacao;
    const double titulo = titulos.FieldByName(u"SEQUENCIAL_TITULO_RECEBER").AsFloat();
    const double abatimento = titulos.FieldByName(u"DESCONTO_ABATIMENTO").AsFloat();
    const double multa = titulos.FieldByName(u"VALOR_MULTA").AsFloat();
    const qlonglong diasProtesto = titulos.FieldByName(u"DIAS_PROTESTO").AsInteger();
    const auto troca = [&](const QString& marcador, const std::optional<QString>& valor) {
        if (valor)
            texto.replace(marcador, *valor);
    };
    if (texto.contains(QStringLiteral("<numero nota>")))
        troca(QStringLiteral("<numero nota>"),
              Primeiro(db,
                       QStringLiteral("SELECT NS.NOTA_SAIDA FROM VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER R "
                                      "JOIN VORNA_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA "
                                      "WHERE R.SEQUENCIAL_TITULO_RECEBER = :titulo ORDER BY NS.SEQUENCIAL_NOTA_SAIDA"),
                       titulo));
    if (texto.contains(QStringLiteral("<numero pedido>")))
        troca(QStringLiteral("<numero pedido>"),
              Primeiro(db,
                       QStringLiteral("SELECT P.NUMERO_PEDIDO FROM VORNA_FIN.RELACIONAMENTO_TITULO_RECEBER R "
                                      "JOIN VORNA_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = R.SEQUENCIAL_PEDIDO "
                                      "WHERE R.SEQUENCIAL_TITULO_RECEBER = :titulo ORDER BY P.SEQUENCIAL_PEDIDO"),
                       titulo));
    if (texto.contains(QStringLiteral("<codigo cliente>")))
        troca(QStringLiteral("<codigo cliente>"),
              Primeiro(db,
                       QStringLiteral("SELECT CODIGO_CLIENTE FROM VORNA_FIN.TITULO_RECEBER "
                                      "WHERE SEQUENCIAL_TITULO_RECEBER = :titulo"),
                       titulo));
    if (texto.contains(QStringLiteral("<codigo agente>")))
        troca(QStringLiteral("<codigo agente>"),
              Primeiro(db,
                       QStringLiteral("SELECT CODIGO_REPRESENTANTE FROM VORNA_FIN.TITULO_RECEBER "
                                      "WHERE SEQUENCIAL_TITULO_RECEBER = :titulo"),
                       titulo));
    texto.replace(QStringLiteral("<valor abatimento>"),
                  abatimento > 0 ? QStringLiteral(" Conceder Abatimento de R$") + FormatFloat(u",0.00", abatimento) +
                                       QStringLiteral(" sobre o Valor do Título")
                                 : QString());
    texto.replace(QStringLiteral("<valor_multa>"), FormatFloat(u"####0.00", multa));
    texto.replace(QStringLiteral("<dias protesto>"),
                  diasProtesto > 0 ? QStringLiteral("Sujeito a Protesto após %1 dias do Vencimento").arg(diasProtesto)
                                   : QString());
    return texto;
}

ordered_json MontarJSONBoletos(data::Database& db, data::DataSet& titulos, data::DataSet& observacoes)
{
    ordered_json lote = ordered_json::array();
    titulos.First();
    while (!titulos.Eof()) {
        ordered_json boleto = ordered_json::object();
        for (const CampoJson& campo : MapaCamposBoleto())
            AdicionaCampo(boleto, titulos, campo);
        observacoes.Close();
        observacoes.Open();
        const QString observacao =
            SubstituiMarcadores(db, observacoes.FieldByName(u"OBSERVACAO_BOLETO").AsString(), titulos);
        const QStringList linhas = LinhasMensagem(observacao);
        for (int i = 0; i < linhas.size(); ++i)
            if (!linhas[i].isEmpty())
                boleto[Utf8(QStringLiteral("TituloMensagem%1").arg(i + 1, 2, 10, QChar(u'0')))] = Utf8(linhas[i]);
        lote.push_back(std::move(boleto));
        titulos.Next();
    }
    return lote;
}

ordered_json MontarJSONImpressao(const data::DataSet& titulos, const QStringList& idsIntegracao)
{
    ordered_json pedido = ordered_json::object();
    for (const CampoJson& campo : MapaCamposImpressao())
        AdicionaCampo(pedido, titulos, campo, true);
    ordered_json boletos = ordered_json::array();
    for (const QString& id : idsIntegracao)
        boletos.push_back(Utf8(QString(id).remove(u'"')));
    pedido["Boletos"] = std::move(boletos);
    return pedido;
}

QByteArray CorpoLatin1(const ordered_json& json)
{
    const QString texto = QString::fromStdString(json.dump());
    QByteArray corpo;
    corpo.reserve(texto.size());
    for (const QChar c : texto)
        corpo.append(c.unicode() <= 0xFF ? char(c.unicode()) : '?');
    return corpo;
}

ordered_json LeResposta(const QByteArray& corpo)
{
    auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString texto = decoder(corpo);
    if (decoder.hasError())
        texto = QString::fromLatin1(corpo);
    ordered_json json = ordered_json::parse(texto.toStdString(), nullptr, false);
    if (json.is_discarded())
        throw std::runtime_error("Resposta do serviço de boletos não é um JSON válido.");
    return json;
}

} // namespace ne::payments::boleto
