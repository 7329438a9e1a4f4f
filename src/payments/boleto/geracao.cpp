#include "payments/boleto/geracao.h"

#include "payments/boleto/homologacao_boleto.h"
#include "payments/boleto/selecao.h"

namespace ne::payments::boleto {

std::vector<BoletoGerado> GeraBoletos(data::Database& db, ui::PromptService& prompts, const QList<QVariantMap>& linhas,
                                      const ParametrosPreenchimento& parametros, const QString& pasta)
{
    std::vector<BoletoGerado> gerados;
    for (const QVariantMap& linha : linhas) {
        ParametrosPreenchimento doTitulo = parametros;
        doTitulo.numeroBoletoTitulo = linha.value(QStringLiteral("NUMERO_TITULO_BANCO")).toString();
        doTitulo.agencia = AgenciaBoleto(db, linha.value(QStringLiteral("SEQ_CONTA_CORRENTE_DEFAULT")),
                                         linha.value(QStringLiteral("SEQ_CONTA_CORRESPONDENTE")));

        OrigemChaveBoleto origem;
        origem.boleto = linha;
        origem.dadosAgencia = DadosAgenciaBoleto(doTitulo.agencia);
        origem.postoAgencia = doTitulo.agencia.value(QStringLiteral("POSTO_AGENCIA")).toString();
        origem.observacaoBoleto = doTitulo.instrucoes.observacaoBruta;
        if (doTitulo.imprimeComprovanteEntrega)
            origem.imprimeComprovanteEntrega = QString::number(*doTitulo.imprimeComprovanteEntrega);
        origem.descontoAbatimentoBoleto = QString::number(doTitulo.descontoAbatimentoBoleto);
        const AvisoHomologacao aviso = validarHomologacaoBoleto(db, origem);
        if (!aviso.mensagem.isEmpty()) {
            ui::Prompt prompt;
            prompt.text = aviso.mensagem;
            prompt.caption = aviso.titulo;
            prompt.icon = ui::mtWarning;
            prompt.unattended = ui::mrOk;
            prompts.Ask(prompt);
        }

        const TgbTitulo titulo = PreencheTitulo(linha, doTitulo);
        const QString chave = linha.value(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).toString();
        BoletoGerado gerado;
        gerado.titulo = chave.toDouble();
        gerado.linhaDigitavel = titulo.CodigoBarra().LinhaDigitavel;
        gerado.caminho = titulo.GerarPDF(chave, {}, pasta);
        gerados.push_back(gerado);
    }
    return gerados;
}

} // namespace ne::payments::boleto
