// An OpenAI-compatible server on a free loopback port that records every request and answers
// chat completions with the texts a test gives it, in order: one completion per entry, each entry
// a text (one choice), a list of texts (one choice each), a function of the request that gives
// the answer's status and body itself, or `{ streamed: [texts], hold }`: a streamed answer whose
// choices arrive whole at once, its end held back `hold` ms (until close() when longer), so that a
// test can look at the answer while it is still being written.

import http from "node:http";

export class RecordingUpstream {
  static async start(answers) {
    const upstream = new RecordingUpstream();
    upstream.answers = [...answers];
    upstream.requests = [];
    upstream.server = http.createServer((request, response) => {
      let body = "";
      request.setEncoding("utf8");
      request.on("data", (chunk) => { body += chunk; });
      request.on("end", () => upstream.answer(request, body, response));
    });
    await new Promise((resolve) => upstream.server.listen(0, "127.0.0.1", resolve));
    upstream.url = `http://127.0.0.1:${upstream.server.address().port}/v1`;
    return upstream;
  }

  answer(request, body, response) {
    this.requests.push({ method: request.method, path: request.url, headers: request.headers, body });
    const next = this.answers.shift();
    if (next === undefined) {
      response.writeHead(500, { "Content-Type": "application/json" });
      response.end(JSON.stringify({ error: { message: "no answer was scripted" } }));
      return;
    }
    if (typeof next === "function") {
      const { status, body: answer } = next(request);
      response.writeHead(status, { "Content-Type": "application/json" });
      response.end(answer);
      return;
    }
    if (next.streamed) {
      response.writeHead(200, { "Content-Type": "text/event-stream" });
      const event = (index, content) => `data: ${JSON.stringify({
        id: `chatcmpl-${this.requests.length}`, object: "chat.completion.chunk", created: 1, model: "recorded",
        choices: [{ index, delta: { content } }],
      })}\n\n`;
      response.write(next.streamed.map((text, index) => event(index, text)).join(""));
      setTimeout(() => response.end("data: [DONE]\n\n"), next.hold ?? 0).unref();
      return;
    }
    const texts = Array.isArray(next) ? next : [next];
    response.writeHead(200, { "Content-Type": "application/json" });
    response.end(JSON.stringify({
      id: `chatcmpl-${this.requests.length}`,
      object: "chat.completion",
      created: 1,
      model: "recorded",
      usage: { total_tokens: 1 },
      choices: texts.map((content, index) => ({
        index, message: { role: "assistant", content }, finish_reason: "stop",
      })),
    }));
  }

  // The decoded bodies of the completions asked for so far.
  bodies() {
    return this.requests.map((request) => JSON.parse(request.body));
  }

  async close() {
    this.server.closeAllConnections();
    await new Promise((resolve) => this.server.close(resolve));
  }
}
