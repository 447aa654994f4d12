in vec2 vCorner;
in float vAlpha;
out vec4 fragColor;
void main() {
    float a = vAlpha * (1.0 - smoothstep(0.35, 1.0, length(vCorner)));
    if (a <= 0.0) discard;
    fragColor = vec4(0.0, 0.0, 0.0, a);
}
